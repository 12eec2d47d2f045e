#pragma once
// libmpv, opened at run time instead of linked. It draws in a few hundred libraries, which cost
// a start about as long as everything else together and a third of the idle program's memory, so
// a program that plays nothing at start never loads it. One that plays a station at once loads it
// first and starts the stream before it makes its windows (MpvEarlyPlayer.h); one that plays
// something else at once starts the load on a worker thread (PreloadMpv) while it makes its
// windows, and its first player waits only for what is left of it.
#include <mpv/client.h>

namespace sorvel {

// The functions of libmpv the players call.
struct TMpvApi {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option) set_option;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_set_property) set_property;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_ret) command_ret;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
};

// Starts opening libmpv on a worker thread and returns at once; later calls do nothing.
// Libraries load one at a time, so whatever the main thread loads meanwhile (a Qt plugin) waits
// for this load: call it once the plugins the windows need are in.
void PreloadMpv();

// libmpv's functions, once the library is open (opened here on the first call without a
// preload); nullptr when the library or one of its functions cannot be found. The library is
// opened once per process and stays open, as a linked one would.
const TMpvApi* MpvApi();

}  // namespace sorvel
