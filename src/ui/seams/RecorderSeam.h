#pragma once
// The recorder window. Bound in src/app/PlayerWindows.cpp (BindServices).
namespace sorvel {

class IRecorderService {
public:
    virtual ~IRecorderService() = default;
    virtual void StopRecording() = 0;
};

class NullRecorderService : public IRecorderService {
public:
    void StopRecording() override {}
};

}  // namespace sorvel
