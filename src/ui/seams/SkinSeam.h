#pragma once
// Skins: the skin folder loaded onto the main and playlist windows. Bound in
// src/app/PlayerWindows.cpp (BindServices) once both windows exist.
#include <string>

namespace sorvel {

class ISkinService {
public:
    virtual ~ISkinService() = default;
    // True when the skin (or the default skin it falls back to) is loaded; sets the name of the
    // loaded one.
    virtual bool ApplySkin(const std::string& name, std::string& loadedName) = 0;
};

class NullSkinService : public ISkinService {
public:
    // The plain windows need no skin: every name "loads".
    bool ApplySkin(const std::string& name, std::string& loadedName) override
    {
        loadedName = name;
        return true;
    }
};

}  // namespace sorvel
