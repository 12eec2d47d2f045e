#pragma once
// The update jobs of the threads manager: the station-data job the main window forces when the
// tree has no stations, and the manual update started from the tree's update-data node. Bound in
// src/app/PlayerWindows.cpp (BindServices); the tree gets the same service.
#include <optional>
#include <string>

namespace sorvel {

class IUpdateService {
public:
    virtual ~IUpdateService() = default;
    // A forced station-data job (the tree has no stations).
    virtual void StartDataJob() = 0;
    // The manual update: asks for the source (the dialog, prefilled), nothing when cancelled.
    virtual std::optional<std::string> AskSource(const std::string& source) = 0;
    // Starts the data-package job from the source the user gave.
    virtual void StartJob(const std::string& source) = 0;
};

class NullUpdateService : public IUpdateService {
public:
    void StartDataJob() override {}
    std::optional<std::string> AskSource(const std::string&) override { return std::nullopt; }
    void StartJob(const std::string&) override {}
};

}  // namespace sorvel
