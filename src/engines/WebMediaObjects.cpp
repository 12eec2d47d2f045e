#include "engines/WebMediaObjects.h"

#include <QVariantList>
#include <QVariantMap>

#include "platform/PascalStr.h"

namespace sorvel {

const char* MediaObjectsScript()
{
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
    const std::string id = classId.size() > 6 ? LowerCase(classId.substr(6)) : "";
    if (id == "6bf52a52-394a-11d3-b153-00c04f79faa6" ||
        id == "22d6f312-b0f6-11d0-94ab-0080c74c7e95")
        return TWebMediaKind::WindowsMedia;
    if (id == "cfcdaa03-8be4-11cf-b84b-0020afbbccfa") return TWebMediaKind::RealPlayer;
    return TWebMediaKind::None;
}

std::string MediaObjectAddress(const WebMediaObjectInfo& object)
{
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
    return !(v == "false" || v == "0" || v == "no");
}

namespace {

class TNullRealAudio final : public IRealAudio {
public:
    void SetSource(const std::string&) override {}
    bool GetAutoStart() override { return autoStart_; }
    void SetAutoStart(bool value) override { autoStart_ = value; }
    int GetPlayState() override { return 0; }
    void DoPlay() override {}
    void DoPause() override {}
    void DoNextItem() override {}
    void DoPrevItem() override {}
    int GetPosition() override { return 0; }
    void SetPosition(int) override {}
    int GetLength() override { return 0; }
    void SetVolume(int) override {}
    void SetMute(bool) override {}
    int GetBandwidthCurrent() override { return 0; }
    int GetBandwidthAverage() override { return 0; }
    int GetBufferingTimeElapsed() override { return 0; }
    int GetBufferingTimeRemaining() override { return 0; }

private:
    bool autoStart_ = true;
};

}  // namespace

std::unique_ptr<IRealAudio> MakeRealAudioObject(QWidget*)
{
    return std::make_unique<TNullRealAudio>();
}

}  // namespace sorvel
