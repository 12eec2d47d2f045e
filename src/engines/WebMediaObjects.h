#pragma once
// The media objects a web page holds, as the web-page engine finds and drives them: the OBJECT
// elements of the page read into plain records, their class ids told apart, and the RealPlayer
// object's members behind a small interface.
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/media/MediaControlOptions.h"

class QWidget;

namespace sorvel {

// One OBJECT element: its class id attribute, its data attribute and its PARAM values (names
// lower-cased).
struct WebMediaObjectInfo {
    std::string classId;
    std::string data;
    std::map<std::string, std::string> params;
};

// The script that lists the page's OBJECT elements, and the reading of its answer (anything
// malformed is skipped).
const char* MediaObjectsScript();
std::vector<WebMediaObjectInfo> ParseMediaObjects(const QVariant& result);

enum class TWebMediaKind { None, WindowsMedia, RealPlayer };
// The class id without its first 6 characters ("clsid:"), lower-cased, decides.
TWebMediaKind MediaKindOfClassId(const std::string& classId);
// The address the object plays: the first of its URL, FileName, src, Source or filename
// parameters, else its data attribute; "" when it names none (such an object is passed over).
std::string MediaObjectAddress(const WebMediaObjectInfo& object);
// Its autoStart (or AutoStart, autostart) parameter; true when missing.
bool MediaObjectAutoStart(const WebMediaObjectInfo& object);

// The RealPlayer object's members that the web-page engine uses; positions and lengths in
// milliseconds, play states 0 stopped, 1 contacting, 2 buffering, 3 playing, 4 paused.
class IRealAudio {
public:
    virtual ~IRealAudio() = default;
    virtual void SetSource(const std::string& url) = 0;
    virtual bool GetAutoStart() = 0;
    virtual void SetAutoStart(bool value) = 0;
    virtual int GetPlayState() = 0;
    virtual void DoPlay() = 0;
    virtual void DoPause() = 0;
    virtual void DoNextItem() = 0;
    virtual void DoPrevItem() = 0;
    virtual int GetPosition() = 0;
    virtual void SetPosition(int ms) = 0;
    virtual int GetLength() = 0;
    virtual void SetVolume(int value) = 0;
    virtual void SetMute(bool value) = 0;
    virtual int GetBandwidthCurrent() = 0;
    virtual int GetBandwidthAverage() = 0;
    virtual int GetBufferingTimeElapsed() = 0;
    virtual int GetBufferingTimeRemaining() = 0;

    // Raised once for each clip that fails; its play state then stays stopped.
    std::function<void()> OnError;
};

// The RealPlayer object of a page: the program's RealPlayer control, made as a hidden child of
// frame.
std::unique_ptr<IRealAudio> MakeRealAudioObject(QWidget* frame, IDispatcher& dispatcher,
                                                MediaControlOptions options);

}  // namespace sorvel
