/*
 * Stands in for the main window so that its logic can run and be checked without a display. Calls
 * whose order matters are appended to the caller's log, while places and states go into public
 * fields that a test reads or sets beforehand. The log is held by reference and must outlive the
 * view. The partners come from a function called at each request, so they may be made after the
 * view itself.
 */
#pragma once
// The main window as its logic sees it, without a window: what it is told goes into a log, its
// places and states are plain fields, and the partners it makes are the test's.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/main/MainController.h"

namespace sorvel::test {

using Log = std::vector<std::string>;

class FakeMainView final : public IMainView {
public:
    FakeMainView(Log& log, std::function<TMainPartnerRefs()> partners)
        : log_(log), partners_(std::move(partners))
    {
    }
    std::string SystemLocale() const override { return "en_Latn_US"; }
    std::string Caption() const override { return "Sorvel"; }
    void TranslateMainWindow() override { log_.push_back("translate main"); }
    void TranslateAllWindows() override { log_.push_back("translate all"); }
    TMainPartnerRefs MakePartners() override { return partners_(); }
    void CloseVideoWindow() override { log_.push_back("video close"); }
    TBounds FrameBounds() const override { return bounds; }
    void MoveTo(int left, int top) override
    {
        bounds.Left = left;
        bounds.Top = top;
    }
    // There is one screen, and it is the primary work area, so a test that changes workArea
    // changes both answers.
    std::vector<TBounds> ScreenAreas() const override { return {workArea}; }
    TBounds PrimaryWorkArea() const override { return workArea; }
    TFrameMargins FrameMargins() const override { return frame; }
    bool IsShown() const override { return shown; }
    void SetShown(bool on) override { shown = on; }
    // Leaves shown alone: a minimised window still counts as shown, which lets tests tell
    // minimising from hiding to the tray.
    void ShowMinimized() override { minimized = true; }
    void ShowNormal() override
    {
        shown = true;
        minimized = false;
    }
    void RaiseAndActivate() override {}
    void SetAlwaysOnTop(bool on) override { onTop = on; }
    void SetShowHint(bool) override {}
    void ShowHiddenState(bool hidden) override { offersShow = hidden; }
    void ShowStateText(const std::string& text) override { stateText = text; }
    void ShowVolume(int v, const std::string&) override { volume = v; }
    void ShowMute(bool m) override { mute = m; }
    void SetCheckTimer(bool on) override { log_.push_back(on ? "timer on" : "timer off"); }
    void CloseMainWindow() override { log_.push_back("close"); }

    TBounds bounds{0, 0, 300, 120};
    TBounds workArea{0, 0, 1920, 1040};
    TFrameMargins frame;
    std::string stateText;
    bool shown = false, minimized = false, onTop = false, mute = false, offersShow = false;
    // -1 lies outside the volume range and means that no volume has been pushed yet.
    int volume = -1;

private:
    Log& log_;
    std::function<TMainPartnerRefs()> partners_;
};

}  // namespace sorvel::test
