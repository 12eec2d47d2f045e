#pragma once

namespace sorvel {

// The [Options] keys the playback controller runs by, under their stored names; the main logic
// loads and saves them straight from and into the controller's copy.
struct TPlaybackOptions {
    bool Reconnect = true;
    int RetryNum = 99;   // 0 or less: no limit
    int RetryDelay = 3;  // seconds
    bool VideoFormVisible = true;
};

}  // namespace sorvel
