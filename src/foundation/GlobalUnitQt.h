#pragma once
// The real question and information boxes over Qt.
#include "foundation/GlobalUnit.h"

namespace sorvel {

// The narrowest a box is made, whatever its text and title.
constexpr int kMessageBoxMinWidth = 300;

class QtMessageBoxes final : public IMessageBoxes {
public:
    // Application-modal; closing the box any way but Yes answers No.
    bool AskYesNo(const std::string& text, QWidget* owner) override;
    void ShowInfo(const std::string& text, QWidget* owner) override;
};

}  // namespace sorvel
