/*
 * Maps an engine state to display values and to a new notice countdown, through two switches that
 * keep no state of their own. A state without a case changes nothing.
 */
#include "ui/video/StateDisplay.h"

#include "engines/PlayerU.h"

namespace sorvel {

TStateDisplay StateDisplayFor(int state)
{
    TStateDisplay d;
    switch (state) {
        case psWaiting:
            d.Text = 29;
            break;
        case psOpening:
            d.Text = 32;
            d.Picture = 0;
            break;
        case psConnecting:
            d.Text = 31;
            d.Picture = 0;
            d.TrayInterval = 700;
            d.Tray = TTrayAnimation::On;
            break;
        case psBuffering:
            d.Text = 41;
            d.Picture = 0;
            d.TrayInterval = 300;
            d.Tray = TTrayAnimation::On;
            d.WaitingSound = true;
            break;
        // An error shows exactly as a stop does.
        case psStopped:
        case psError:
        case psNoUrlInTemplate:
            d.Text = 34;
            d.Picture = 3;
            d.Tray = TTrayAnimation::Off;
            d.Stopped = true;
            break;
        case psPaused:
            d.Text = 35;
            d.Picture = 2;
            d.Tray = TTrayAnimation::Off;
            break;
        case psPlaying:
            d.Text = 33;
            d.Picture = 1;
            d.TrayInterval = 100;
            d.Tray = TTrayAnimation::On;
            d.TrimWorkingSet = true;
            break;
        // Text, picture and tray stay as the previous state left them.
        case psMediaOpen:
            d.ResetPosition = true;
            d.MediaTitle = true;
            break;
        default:
            break;
    }
    return d;
}

int NoticeCountdownAfter(int state, int countdown)
{
    switch (state) {
        case psConnecting:
            // Also shortens a longer wait: 5 and 90 both become 30, while 0 stays 0.
            return countdown > 0 ? 30 : countdown;
        case psBuffering:
            // 45 becomes 2 and 1 is raised to 2, but 60 stays.
            return countdown > 0 && countdown < 60 ? 2 : countdown;
        case psPlaying:
            // Unlike buffering, 1 and 2 are left alone, so repeated playing reports cannot hold
            // the countdown up.
            return countdown > 2 && countdown < 60 ? 2 : countdown;
        default:
            return countdown;
    }
}

}  // namespace sorvel
