// The program as laid out for the user, under X11, on a network that reaches the station only
// through the proxy set for the players: an untyped address of the automatic kind, whose host
// this machine cannot even look up, is asked what it is and played, every request through that
// proxy.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engines/ProxyU.h"
#include "foundation/GlobalUnit.h"
#include "platform/Registry.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

constexpr int kStation = 100001;
// Never looked up through the proxy; looked up here, it is not found.
const std::string kAddress = "http://radio.sorvel.invalid/live";
// How a request for it reaches a proxy: the address in full, with or without the default port.
const std::string kTargets[] = {kAddress, "http://radio.sorvel.invalid:80/live"};

TEST(PlayerProxy, AnAutomaticAddressIsAskedAndPlayedThroughThePlayersProxyOnly)
{
    LaidOutProgram program;
    ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    test::TempDir media;
    const std::string mp3 = test::MakeMp3(media.Path(), 30);
    ASSERT_FALSE(mp3.empty());
    // The proxy answers for the station: a mount that names no type, so the program must read
    // its first bytes to know it is media.
    test::LoopbackHttpServer proxy;
    for (const std::string& target : kTargets)
        proxy.SetHandler(target, [&mp3](HttpExchange& ex) {
            test::ServeLive(ex, mp3, {"", 32000, 16000, 0, false, {}});
        });

    // The players' proxy, as the options dialog sets it, in a registry store of the program's
    // own.
    test::TempDir config;
    GlobalRegistry = std::make_unique<Registry>(config.Path() + "Sorvel/registry.ini");
    SetWmpProxy("127.0.0.1", std::to_string(proxy.Port()));
    GlobalRegistry.reset();

    ASSERT_TRUE(AppendTestStation(kStation, "Proxied FM", kAddress, "0"));
    program.PlayAtStart(kStation);
    QProcessEnvironment env;
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path()));
    env.insert("SORVEL_START_MARKS", "1");
    auto p = program.Start(env);
    std::string terminal;
    EXPECT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "engine plays", 60000))
        << "the station never played:\n"
        << terminal;
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    LaidOutProgram::End(*p);

    // The question what the address is, and the stream: both asked of the proxy.
    const auto requests = proxy.Requests();
    EXPECT_GE(requests.size(), 2u);
    for (const auto& r : requests) {
        std::printf("through the proxy: %s %s\n", r.method.c_str(), r.target.c_str());
        EXPECT_TRUE(r.target == kTargets[0] || r.target == kTargets[1]) << r.target;
    }
}

}  // namespace
