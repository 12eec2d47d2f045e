/*
 * Builds the argument and environment arrays for posix_spawn, starts the program and turns the
 * outcome into a process id or an error text. The arrays hold pointers into the caller's strings,
 * which must stay unchanged until the spawn call returns.
 */
#include "platform/ChildProcesses.h"

#include <spawn.h>

#include <algorithm>
#include <cstring>
#include <string_view>

extern char** environ;

namespace sorvel {

int StartDetachedProcess(const std::string& file, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, std::string& error)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    // Whole names are compared: with LANG=C in env, an inherited LANG=de is left out but
    // LANGUAGE=de is kept.
    for (char** e = environ; *e; ++e)
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& own) { return nameOf(own) == nameOf(*e); }))
            envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Neither the single-instance lock nor any socket of ours may live on in the new process.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int rc = posix_spawn(&child, file.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the text comes from rc and not from errno.
    if (rc != 0) {
        error = std::strerror(rc);
        return 0;
    }
    return child;
}

}  // namespace sorvel
