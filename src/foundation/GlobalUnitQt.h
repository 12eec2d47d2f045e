#pragma once
// The real question and information boxes over Qt.
#include "foundation/GlobalUnit.h"

namespace sorvel {

class QtMessageBoxes final : public IMessageBoxes {
public:
    // Application-modal; closing the box any way but Yes answers No.
    bool AskYesNo(const std::string& text, QWidget* owner) override;
    void ShowInfo(const std::string& text, QWidget* owner) override;
};

}  // namespace sorvel
