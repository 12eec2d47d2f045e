/*
 * Turns the OBJECT elements of a web page into something the program can play. The script runs in
 * the page and returns a list, which ParseMediaObjects copies into plain records; small functions
 * then read from a record its player kind, its address and whether it starts by itself. Parameter
 * names are lower-cased on the way in, and the later lookups depend on that. For RealPlayer
 * objects, an adapter drives the program's own control through IRealAudio.
 */
#include "engines/WebMediaObjects.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "platform/PascalStr.h"
#include "platform/media/RealAudioControl.h"

namespace sorvel {

const char* MediaObjectsScript()
{
    // The whole script is one expression whose value is the list, since that value is what the
    // caller receives. Missing attributes become '', and a parameter name given twice keeps its
    // last value.
    return R"JS((function () {
    var found = [];
    var objects = document.getElementsByTagName('object');
    for (var i = 0; i < objects.length; i++) {
        var o = objects[i], params = {};
        var ps = o.getElementsByTagName('param');
        for (var j = 0; j < ps.length; j++)
            params[(ps[j].getAttribute('name') || '').toLowerCase()] = ps[j].getAttribute('value') || '';
        found.push({classid: o.getAttribute('classid') || '', data: o.getAttribute('data') || '',
                    params: params});
    }
    return found;
})())JS";
}

std::vector<WebMediaObjectInfo> ParseMediaObjects(const QVariant& result)
{
    std::vector<WebMediaObjectInfo> objects;
    // An answer that is no list converts to an empty one, so a failed script simply yields no
    // objects.
    for (const QVariant& item : result.toList()) {
        const QVariantMap map = item.toMap();
        if (map.isEmpty()) continue;
        WebMediaObjectInfo info;
        info.classId = map.value("classid").toString().toStdString();
        info.data = map.value("data").toString().toStdString();
        const QVariantMap params = map.value("params").toMap();
        for (auto it = params.begin(); it != params.end(); ++it)
            info.params[it.key().toLower().toStdString()] = it.value().toString().toStdString();
        objects.push_back(std::move(info));
    }
    return objects;
}

TWebMediaKind MediaKindOfClassId(const std::string& classId)
{
    // The first six characters are dropped unchecked: "clsid:CFCDAA03-..." becomes "cfcdaa03-...".
    // The size test keeps substr from throwing on shorter text, which ends up as None.
    const std::string id = classId.size() > 6 ? LowerCase(classId.substr(6)) : "";
    if (id == "6bf52a52-394a-11d3-b153-00c04f79faa6" ||
        id == "22d6f312-b0f6-11d0-94ab-0080c74c7e95")
        return TWebMediaKind::WindowsMedia;
    if (id == "cfcdaa03-8be4-11cf-b84b-0020afbbccfa") return TWebMediaKind::RealPlayer;
    return TWebMediaKind::None;
}

std::string MediaObjectAddress(const WebMediaObjectInfo& object)
{
    // This order decides, not the page's. A blank value is passed over: url " " with src "a.asx"
    // gives "a.asx".
    for (const char* name : {"url", "filename", "src", "source"}) {
        const auto it = object.params.find(name);
        if (it != object.params.end() && !Trim(it->second).empty()) return Trim(it->second);
    }
    return Trim(object.data);
}

bool MediaObjectAutoStart(const WebMediaObjectInfo& object)
{
    const auto it = object.params.find("autostart");
    if (it == object.params.end()) return true;
    const std::string v = LowerCase(Trim(it->second));
    // Only these three words switch it off, so " No " gives false, while an empty or unknown value
    // counts as true.
    return !(v == "false" || v == "0" || v == "no");
}

namespace {

// The page's RealPlayer object played by the program's own RealPlayer control, a hidden child
// of the page's frame. The control knows no buffering times, only a percentage: the two times
// are given as parts of 100 so that their ratio is the percentage.
class TRealAudioObject final : public IRealAudio {
public:
    TRealAudioObject(QWidget* frame, IDispatcher& dispatcher, MediaControlOptions options)
        : control_(new RealAudioControl(frame, dispatcher, std::move(options)))
    {
        control_->hide();
        control_->OnBuffering = [this](int, int percentage) { buffered_ = percentage; };
        // The control tells a failure by this event only: its play state falls back to stopped
        // without a change being raised.
        control_->OnErrorMessage = [this](const std::string&) {
            // Tested at each event because the owner sets OnError after construction and clears it
            // before release.
            if (OnError) OnError();
        };
    }
    // If the frame has already deleted the control, the pointer is null and the delete does
    // nothing. The other methods do not test it, so they must not be called once the frame is
    // gone.
    ~TRealAudioObject() override { delete control_.data(); }

    void SetSource(const std::string& url) override
    {
        control_->SetSource(url);
        // SetAutoStart must come before SetSource, as the flag is read here. When it is false,
        // TWebPlayer::RealPoll starts the clip later.
        if (autoStart_) control_->DoPlay();
    }
    bool GetAutoStart() override { return autoStart_; }
    void SetAutoStart(bool value) override { autoStart_ = value; }
    int GetPlayState() override { return control_->GetPlayState(); }
    void DoPlay() override { control_->DoPlay(); }
    void DoPause() override { control_->DoPause(); }
    void DoNextItem() override { control_->DoNextItem(); }
    void DoPrevItem() override { control_->DoPrevItem(); }
    int GetPosition() override { return control_->GetPosition(); }
    void SetPosition(int ms) override { control_->SetPosition(ms); }
    int GetLength() override { return control_->GetLength(); }
    void SetVolume(int value) override { control_->SetVolume(value); }
    void SetMute(bool value) override { control_->SetMute(value); }
    int GetBandwidthCurrent() override { return control_->GetBandwidthCurrent(); }
    int GetBandwidthAverage() override { return control_->GetBandwidthAverage(); }
    int GetBufferingTimeElapsed() override { return buffered_; }
    // At 40 percent the pair is 40 and 60, and GetBufferingProgress in the web player works out 40
    // * 100 / 100 = 40. The sum is 100 whatever the percentage, so that division never meets zero.
    int GetBufferingTimeRemaining() override { return 100 - buffered_; }

private:
    QPointer<RealAudioControl> control_;  // freed with the frame if the frame goes first
    bool autoStart_ = true;
    int buffered_ = 0;
};

}  // namespace

std::unique_ptr<IRealAudio> MakeRealAudioObject(QWidget* frame, IDispatcher& dispatcher,
                                                MediaControlOptions options)
{
    // The caller owns the result, and destroying it also deletes the control inside the frame.
    return std::make_unique<TRealAudioObject>(frame, dispatcher, std::move(options));
}

}  // namespace sorvel
