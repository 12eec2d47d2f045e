// The update jobs against loopback sites: finding the manifest, station data, program files,
// packs, notices and station-data packages, and what a stopped or cut download leaves behind.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/Funs.h"
#include "network/DownloadFiles.h"
#include "network/NetTestUtil.h"
#include "network/UpdateTestUtil.h"
#include "support/net/LoopbackFtpServer.h"
#include "zip/ZipTestUtil.h"

namespace sorvel::test {
namespace {

namespace fs = std::filesystem;

// A station-data archive: a new table and a new tree.
const ZipEntries kDataEntries = {{"Data/eng/data.dat", "new table"},
                                 {"Data/eng/treesys.dat", "new tree"}};

// The MD5 is taken from the bytes passed in, so the manifest fits the archive as long as the test
// serves those same bytes. The [bin] heading has to stay even with an empty version: a text that
// has [Data] but no [bin] is not accepted as a manifest. The blanks around the Website address are
// deliberate, since the value is expected back without them.
std::string DataManifest(const std::string& zipBytes, const std::string& ver = "2026.2")
{
    return "[bin]\nVer=\n[Data]\nVer=" + ver + "\nUrl=data.zip\nMD5=" + Md5Hex(zipBytes) +
           "\n[set]\nWebsite= http://site.example/ \n";
}

class UpdateJobs : public UpdateFixture {
protected:
    // The one good site is /good/; the manifest and archives are served under /good/eng/.
    std::string Good() { return http.Url("/good/"); }
    // The eng part of the path follows CurrentLanguage, which SetUp sets to eng. Setting a route
    // for a name again replaces what it serves, and several tests rely on this to swap an archive
    // between runs.
    void Serve(const std::string& name, const std::string& body)
    {
        HttpRoute route;
        route.body = body;
        http.SetRoute("/good/eng/" + name, route);
    }
    // The manifest has no file name of its own on an HTTP site: it is what the language folder's
    // address answers. Manifest requests are therefore counted as GET /good/eng/.
    void ServeManifest(const std::string& text) { Serve("", text); }

    // TearDown drops the manager before this member is destroyed, so the server outlives the
    // manager's jobs that talk to it.
    LoopbackHttpServer http;
};

TEST(UpdateMD5, UpperCaseHexOfFilesAndTexts)
{
    TempDir dir;
    std::string hex;
    StringMD5("", hex);
    EXPECT_EQ(hex, "D41D8CD98F00B204E9800998ECF8427E");
    StringMD5("abc", hex);
    EXPECT_EQ(hex, "900150983CD24FB0D6963F7D28E17F72");
    FileMD5(dir.Write("f", "abc"), hex);
    EXPECT_EQ(hex, "900150983CD24FB0D6963F7D28E17F72");
    // hex still holds the digest of abc here, so the empty result shows that a file that cannot be
    // read clears the output instead of leaving the last digest in it.
    FileMD5(dir.File("missing"), hex);
    EXPECT_EQ(hex, "");
}

TEST(UpdateManifest, ReadsWithTheProgramsIniRules)
{
    // One text gathers the awkward cases: a byte order mark before the first section, mixed line
    // ends, blanks around a key and its value, a quoted value, a repeated key in other case and a
    // commented-out key.
    const IniText m(
        "\xEF\xBB\xBF[Data]\r\nVer = 7 \r\nurl=\"a.zip\"\r\nVER=8\r\n; Ver=9\r\n"
        "[ad]\ncount=x\n2=b\n");
    EXPECT_EQ(m.ReadString("data", "Ver", "-"), "7");  // first match wins
    EXPECT_EQ(m.ReadString("DATA", "Url", "-"), "a.zip");
    EXPECT_EQ(m.ReadString("Data", "MD5", "-"), "-");
    // The value x is no number, so the default of 1 comes back.
    EXPECT_EQ(m.ReadInteger("ad", "count", 1), 1);
    // A section is read as its key names in file order, without the values.
    EXPECT_EQ(m.ReadSection("ad"), (std::vector<std::string>{"count", "2"}));
}

TEST_F(UpdateJobs, FallsBackPastRefusedAndWrongSitesThenInstallsTheData)
{
    const std::string zip = ZipBytes(kDataEntries);
    HttpRoute noManifest;
    noManifest.body = "<html>a parked domain</html>";
    http.SetRoute("/wrong/eng/", noManifest);
    ServeManifest(DataManifest(zip));
    Serve("data.zip", zip);
    app.Write("Data/eng/treesys.dat", "old tree");

    // The order of the sites is the point: nothing listens at the first, the second answers with a
    // page that is no manifest, and the third is good. The job has to get past both kinds of
    // failure to reach it.
    Manager({"http://127.0.0.1:1/", http.Url("/wrong/"), Good()});
    ASSERT_TRUE(RunJob(umData, false));

    EXPECT_EQ(CountRequests(http, "GET", "/wrong/eng/"), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, umData);
    EXPECT_EQ(reports[0].status, usDone);
    EXPECT_EQ(reports[0].info.Ver, "2026.2");
    // The manifest says just data.zip; the report carries the full address, resolved against the
    // language folder of the site that gave the manifest.
    EXPECT_EQ(reports[0].info.Url, Good() + "eng/data.zip");
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "new table");
    EXPECT_EQ(ReadBytes(app.File("Data/eng/treesys.dat")), "new tree");
    EXPECT_EQ(Installed("data_eng"), "2026.2");
    EXPECT_EQ(WebSiteUrl, "http://site.example/");
    // The tree was saved while the old files were still in place.
    EXPECT_EQ(treeSaves, 1);
    EXPECT_EQ(tableAtTreeSave, "old table");
}

TEST_F(UpdateJobs, NoSiteWithAManifestReportsTheChecksAsFailed)
{
    HttpRoute noManifest;
    // This would pass for a manifest but for the missing [bin] section, so the site counts as
    // having none and x.zip is not asked for.
    noManifest.body = "[Data]\nVer=1\nUrl=x.zip\n";
    http.SetRoute("/wrong/eng/", noManifest);
    Manager({"http://127.0.0.1:1/", http.Url("/wrong/")});
    // The menu's checks end in their message too: each reports its failure once.
    const std::pair<uint8_t, std::vector<uint8_t>> cases[] = {
        {umAll, {umData, umProgram}}, {umData, {umData}}, {umProgram, {umProgram}}};
    // RunJob returns once the manager lists no more jobs, so after the clear the reports belong to
    // the kind just run. umAll gives two failures, data and then program, while its notices step
    // stays silent.
    for (const auto& [kind, modes] : cases) {
        SCOPED_TRACE(int(kind));
        reports.clear();
        ASSERT_TRUE(RunJob(kind, true));
        ASSERT_EQ(reports.size(), modes.size());
        for (size_t i = 0; i < modes.size(); ++i) {
            EXPECT_EQ(reports[i].mode, modes[i]);
            EXPECT_EQ(reports[i].status, usFailed);
        }
    }
}

TEST_F(UpdateJobs, ACachedArchiveIsReusedOnlyWhenItsMD5Matches)
{
    const std::string zip = ZipBytes(kDataEntries);
    ServeManifest(DataManifest(zip));
    HttpRoute archive;
    archive.body = zip;
    // The same moment is set on the stale file below. Together with the equal size it makes the
    // cached archive look current to a comparison of size and date.
    archive.lastModified = HttpDate(1700000000);
    http.SetRoute("/good/eng/data.zip", archive);
    Manager({Good()});

    // The same version is installed: without force nothing happens at all.
    IniFile(app.File("User.ini")).WriteString("Update", "data_eng", "2026.2");
    ASSERT_TRUE(RunJob(umData, false));
    // The reports are not cleared in this test, so the expected counts grow from 1 to 3 and each
    // run is read at its own index.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, usCurrent);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/data.zip"), 0u);

    // A stale archive that the site's size and date call current is fetched again all the
    // same, never unpacked as the new version.
    app.Write("temp/data_eng.zip", std::string(zip.size(), 'x'));
    ASSERT_TRUE(SetFileTimesUnix(app.File("temp/data_eng.zip"), 1700000000));
    ASSERT_TRUE(RunJob(umData, true));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].status, usDone);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/data.zip"), 1u);
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "new table");

    // Now the cached archive matches: a forced run unpacks it again without any GET.
    app.Write("Data/eng/data.dat", "edited");
    ASSERT_TRUE(RunJob(umData, true));
    ASSERT_EQ(reports.size(), 3u);
    // The status tells whether an archive was fetched, not whether files were written: this run
    // reports usCurrent although it has put the table back.
    EXPECT_EQ(reports[2].status, usCurrent);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/data.zip"), 1u);
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "new table");
}

TEST_F(UpdateJobs, ADownloadCutHalfWayLeavesTheInstalledTableAsItWas)
{
    const std::string zip = ZipBytes(kDataEntries);
    ServeManifest(DataManifest(zip));
    Manager({Good()});
    // Cut short of its announced length, or closed early with no length announced at all.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "no length");
        reports.clear();
        // The handler stays in the server after this turn of the loop ends, so it holds copies of
        // the archive and of the flag.
        http.SetHandler("/good/eng/data.zip", [zip, announced](HttpExchange& ex) {
            // With a length announced, the missing half shows in the byte count. Without one,
            // closing the connection is the regular end of an HTTP body, so the transfer looks
            // complete and the half archive has to be caught by its content.
            ex.Write("HTTP/1.1 200 OK\r\n" +
                     (announced ? "Content-Length: " + std::to_string(zip.size()) + "\r\n"
                                : std::string()) +
                     "Connection: close\r\n\r\n" + zip.substr(0, zip.size() / 2));
        });
        ASSERT_TRUE(RunJob(umData, true));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].status, usFailed);
        EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "old table");
        EXPECT_EQ(Installed("data_eng"), "");
        EXPECT_EQ(treeSaves, 0);
        EXPECT_FALSE(fs::exists(app.File("temp/data_eng.zip"))) << "the cut archive is kept";
    }
}

// The entries an update may carry, made as a given tool would make them.
ZipEntrySpec Entry(const std::string& name, const std::string& data, uint8_t host = 3,
                   uint32_t attributes = 0100644u << 16)
{
    // Host 3 marks an entry made on Unix, whose file mode sits in the upper 16 bits of the
    // attributes: 0100644 << 16 is a regular file with mode 0644. Host 0 is DOS, whose flags sit
    // in the low byte, so callers pass those unshifted.
    ZipEntrySpec e;
    e.name = name;
    e.data = data;
    e.host = host;
    e.attributes = attributes;
    return e;
}

TEST_F(UpdateJobs, AnArchiveWithOneBadEntryInstallsNothingAndIsNotUnpackedAgain)
{
    app.Write("Data/eng/data.idp", "old index");
    app.Write("Data/eng/treesys.dat", "old tree");
    // Taken once for all the cases. Each case must leave the folder exactly like this, which is
    // also why none of them has to restore it for the next.
    const auto before = FilesBelow(app.File("Data"));
    ZipEntrySpec badCrc = Entry("Data/eng/data.idp", "new index");
    // The packed bytes differ from the data in the last letter alone. Both are 9 bytes long, so
    // the sizes agree and the checksum has to tell them apart.
    badCrc.packed = "new indeX";
    ZipEntrySpec bomb = Entry("Data/eng/data.idi", std::string(4 << 20, '\0'));
    bomb.method = 8;
    // The entry unpacks to 4 << 20 = 4194304 bytes but declares 1000, so an unpacker cannot rely
    // on the declared size to limit what it writes.
    bomb.declaredSize = 1000;
    struct Case {
        const char* name;
        ZipEntrySpec bad;
    };
    const Case cases[] = {
        {"a name reaching up", Entry("../escaped.dat", "x")},
        {"an absolute name", Entry(app.File("absolute.dat"), "x")},
        {"a name holding a line break", Entry("Data/eng/a\n+" + app.File("absolute.dat"), "x")},
        {"a bad CRC", badCrc},
        {"a bomb", bomb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(app.File("temp"));
        reports.clear();
        // The bad entry stands between two good ones. Unpacking straight into place would have
        // replaced data.dat before reaching it, and the comparison with the first state of the
        // folder would show that.
        const std::string zip = BuildZip(std::vector<ZipEntrySpec>{
            Entry("Data/eng/data.dat", "new table"), c.bad, Entry("Data/eng/treesys.dat", "new")});
        ServeManifest(DataManifest(zip));
        Serve("data.zip", zip);
        Manager({Good()});
        unzipRuns = 0;
        // Both runs use one manager: run 0 is an ordinary check and run 1 a forced one. Both must
        // report a failure, though just the first of them unpacks.
        for (int run = 0; run < 2; ++run) ASSERT_TRUE(RunJob(umData, run == 1));

        // The second check (forced, too) finds the same archive and does not unpack it again.
        EXPECT_EQ(unzipRuns, 1);
        ASSERT_EQ(reports.size(), 2u);
        for (const auto& r : reports) EXPECT_EQ(r.status, usFailed);
        EXPECT_EQ(FilesBelow(app.File("Data")), before);
        EXPECT_EQ(Installed("data_eng"), "");
        EXPECT_EQ(treeSaves, 0);
        // Both names lie outside Data, so the comparison of that folder would not notice them.
        EXPECT_FALSE(fs::exists(app.File("escaped.dat")));
        EXPECT_FALSE(fs::exists(app.File("absolute.dat")));
    }

    // Another archive in the manifest is tried, and installs whole.
    const std::string good = ZipBytes(kDataEntries);
    ServeManifest(DataManifest(good, "2026.3"));
    Serve("data.zip", good);
    // The manager and the temporary files of the last case are kept on purpose. The refusal has to
    // be tied to the one archive: new content under a new version goes through, even without
    // force.
    ASSERT_TRUE(RunJob(umData, false));
    EXPECT_EQ(reports.back().status, usDone);
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "new table");
    EXPECT_EQ(Installed("data_eng"), "2026.3");
}

TEST_F(UpdateJobs, ReadOnlyEntriesDoNotBlockTheNextUpdate)
{
    struct Case {
        const char* name;
        uint8_t host;
        uint32_t attributes;
    };
    // 0100444 << 16 is a regular Unix file that nobody may write. 0x21 is the DOS read-only flag
    // 0x01 together with the archive flag 0x20.
    const Case cases[] = {
        {"Unix 0444", 3, 0100444u << 16},
        {"DOS read-only", 0, 0x21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first version puts the read-only file in place and the second has to replace it. One
        // update alone would not show the trouble.
        for (const char* ver : {"1", "2"}) {
            reports.clear();
            const std::string zip = BuildZip(std::vector<ZipEntrySpec>{Entry(
                "Data/eng/data.dat", std::string("table ") + c.name + ver, c.host, c.attributes)});
            ServeManifest(DataManifest(zip, ver));
            Serve("data.zip", zip);
            Manager({Good()});
            ASSERT_TRUE(RunJob(umData, true));
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].status, usDone) << ver;
            EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")),
                      std::string("table ") + c.name + ver);
            EXPECT_EQ(Installed("data_eng"), ver);
        }
    }
}

TEST_F(UpdateJobs, NoticeCountsAreBoundByTheItemsPresent)
{
    // The count is the largest 32-bit signed integer and one item is numbered just as high.
    // Stepping through every number up to the count would take over two billion lookups, so the
    // job has to go by the items that exist.
    ServeManifest(
        "[bin]\n[ad]\ncount=2147483647\n1=http://example.invalid/a\n"
        "2147483647=http://example.invalid/b\n");
    Manager({Good()});
    ASSERT_TRUE(RunJob(umNotices, false));
    ASSERT_EQ(reports.size(), 1u);
    // Info is the number of items found, not the announced count. In Url each item is a letter,
    // its address and a tab, with a tab after the last one too: U for a plain page here, F for an
    // item with a picture in the test of notices further down.
    EXPECT_EQ(reports[0].info.Info, 2);
    EXPECT_EQ(reports[0].info.Url, "Uhttp://example.invalid/a\tUhttp://example.invalid/b\t");
}

// The peak resident size of this process, in bytes.
int64_t PeakResident()
{
    // Linux keeps the peak in the VmHWM line, in units of 1024 bytes. For "VmHWM: 5120 kB" the
    // label's six characters are cut off, stoll skips the blanks and stops before kB, and 5120 *
    // 1024 gives 5242880. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

TEST_F(UpdateJobs, AnOversizedManifestIsRefusedWithoutHoldingIt)
{
    // Compressed on the wire, as a hostile site would serve it: 20 MiB as a few kilobytes.
    const std::string packed =
        Deflate("[bin]\nVer=1\n[Info]\nUrl=news.htm\nVer=99\n" + std::string(20 << 20, ';'), 31);
    // The text opens with a valid [bin] section and an announcement of version 99 before the 20
    // MiB of filler. A reader that kept just the beginning would report umInfo, so the empty list
    // of reports shows that the whole manifest was refused.
    http.SetHandler("/good/eng/", [packed](HttpExchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                 std::to_string(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed);
    });
    Manager({Good()});
    // The peak does not fall when memory is given back, so the later difference is how far the job
    // pushed it up. It is read after the manifest has been built, so building that text is not
    // charged to the job.
    const int64_t before = PeakResident();
    ASSERT_TRUE(RunJob(umNotices, false));
    EXPECT_TRUE(reports.empty());
    EXPECT_LT(PeakResident() - before, int64_t(50) << 20);
}

TEST_F(UpdateJobs, OneJobAtATimePerArchive)
{
    const std::string zip = ZipBytes(kDataEntries);
    ServeManifest(DataManifest(zip));
    HttpRoute slow;
    slow.body = zip;
    // The body goes out in at most four pieces: 400 bytes would be sent as 101, 101, 101 and 97.
    // The pauses between them keep the first job downloading while the second one is started.
    slow.trickleBytes = zip.size() / 4 + 1;
    slow.trickleDelayMs = 100;
    http.SetRoute("/good/eng/data.zip", slow);
    Manager({Good()});
    Manager().StartJob(umData, true);
    Manager().StartJob(umData, true);
    ASSERT_TRUE(RunUntilIdle());

    // The second job waited for the first and then found the archive in place.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/data.zip"), 1u);
    std::vector<int> statuses = {reports[0].status, reports[1].status};
    // Which of the two reports arrives first is not checked. Sorting makes the comparison
    // independent of it.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{usDone, usCurrent}));
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "new table");
}

TEST_F(UpdateJobs, ProgramFilesAreStagedOnlyWhenEveryArchiveMatches)
{
    const std::string dll = ZipBytes({{"lib/", ""}, {"lib/codec.so", "codec"}});
    // Made as a Windows tool makes it: no Unix modes at all.
    const std::string bin =
        BuildZip(std::vector<ZipEntrySpec>{Entry("Sorvel", "program", 0, 0x20)});
    struct Case {
        const char* name;
        std::string dllMD5, binMD5, binBytes;
        uint8_t status;
        bool staged;
    };
    // Each failing case breaks one thing. In the last one the MD5 does match the bytes served, so
    // the failure has to come from unpacking them.
    const Case cases[] = {
        {"good", Md5Hex(dll), Md5Hex(bin), bin, usDone, true},
        {"bin MD5 wrong", Md5Hex(dll), std::string(32, '0'), bin, usFailed, false},
        {"dll MD5 wrong", std::string(32, '0'), Md5Hex(bin), bin, usFailed, false},
        {"bin no archive", Md5Hex(dll), Md5Hex("not a zip"), "not a zip", usFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(app.File("temp"));
        // A list left by an earlier staging. A good run must overwrite it.
        app.Write("temp/bin/bin.txt", "stale\n");
        // Written anew for each case, because a good run records 2.0 here; a failed one has to
        // leave 1.0 standing.
        app.Write("User.ini", "[Update]\nbin=1.0\n");
        reports.clear();
        ServeManifest("[Info]\nMode=3\n[dll]\nVer=2.0\nUrl=dll.zip\nMD5=" + c.dllMD5 +
                      "\n[bin]\nVer=2.0\nUrl=bin.zip\nMD5=" + c.binMD5 + "\n");
        Serve("dll.zip", dll);
        Serve("bin.zip", c.binBytes);
        Manager({Good()});
        ASSERT_TRUE(RunJob(umProgram, false));

        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].mode, umProgram);
        EXPECT_EQ(reports[0].status, c.status);
        EXPECT_EQ(reports[0].info.Info, 3);  // the announcement's mode
        EXPECT_EQ(reports[0].info.Ver, "2.0");
        EXPECT_EQ(fs::exists(app.File("temp/bin/Sorvel")), c.staged);
        EXPECT_EQ(Installed("bin"), c.staged ? "2.0" : "1.0");
        if (c.staged) {
            // The lists name the entries of each archive, one to a line in archive order, and the
            // folder entry keeps its trailing slash.
            EXPECT_EQ(ReadBytes(app.File("temp/bin/bin.txt")), "Sorvel\n");
            EXPECT_EQ(ReadBytes(app.File("temp/bin/dll.txt")), "lib/\nlib/codec.so\n");
            EXPECT_EQ(ReadBytes(app.File("temp/bin/lib/codec.so")), "codec");
            // The archive carries no Unix mode for the program, so the right to execute it has to
            // be given while staging.
            EXPECT_EQ(access(app.File("temp/bin/Sorvel").c_str(), X_OK), 0);
        } else {
            // Whether the stale list is kept or removed is left open. What must not be there is a
            // list that names the new program.
            EXPECT_NE(ReadBytes(app.File("temp/bin/bin.txt")), "Sorvel\n");
        }
    }
}

TEST_F(UpdateJobs, AProgramWhoseHandOverFailedIsNotStagedAgain)
{
    const std::string bin = ZipBytes({{"Sorvel", "program"}});
    const std::string manifest = "[Info]\nMode=3\n[bin]\nVer=2.0\nUrl=bin.zip\nMD5=";
    ServeManifest(manifest + Md5Hex(bin) + "\n");
    Serve("bin.zip", bin);
    Manager({Good()});
    ASSERT_TRUE(RunJob(umProgram, false));
    ASSERT_EQ(reports.back().status, usDone);
    // The offer ends in the version and the MD5 of the program archive. The MD5 is what sets a
    // rebuilt 2.0 apart from the 2.0 whose hand-over failed.
    const std::string offer = "||2.0|" + Md5Hex(bin);
    EXPECT_EQ(IniFile(app.File("User.ini")).ReadString("Update", "StagedProgram", ""), offer);

    // The hand-over failed: the same offer, also asked for from the menu, is not fetched again.
    fs::remove_all(app.File("temp"));
    // The test plays the failed hand-over by storing the offer just as StagedProgram held it. The
    // temporary folder is emptied first, so a cached archive cannot be the reason why nothing is
    // fetched.
    IniFile(app.File("User.ini")).WriteString("Update", "FailedProgram", offer);
    const size_t fetched = CountRequests(http, "GET", "/good/eng/bin.zip");
    ASSERT_TRUE(RunJob(umProgram, true));
    EXPECT_EQ(reports.back().status, usFailed);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/bin.zip"), fetched);
    EXPECT_FALSE(fs::exists(app.File("temp/bin/Sorvel")));

    // Another build of the program is offered again.
    const std::string rebuilt = ZipBytes({{"Sorvel", "program, mended"}});
    ServeManifest(manifest + Md5Hex(rebuilt) + "\n");
    Serve("bin.zip", rebuilt);
    // Forced, because staging already recorded 2.0 for the program and the rebuilt archive carries
    // the same version.
    ASSERT_TRUE(RunJob(umProgram, true));
    EXPECT_EQ(reports.back().status, usDone);
    EXPECT_EQ(ReadBytes(app.File("temp/bin/Sorvel")), "program, mended");
}

TEST_F(UpdateJobs, NoticesAndTheNewVersionAnnouncement)
{
    HttpRoute picture;
    picture.body = "jpeg bytes";
    http.SetRoute("/pics/a.jpg", picture);
    Serve("b.jpg", "second picture");
    // Four are announced, three are there: a page, a picture by full address, a picture by a
    // relative one.
    ServeManifest(
        "[bin]\n[Info]\nUrl=news.htm\nVer=99.0\nMode=2\nSize=400,300,20\n"
        "[ad]\ncount=4\n1=http://example.invalid/page\n2=" +
        http.Url("/pics/a.jpg") + "|2026-01-02 03:04:05|http://example.invalid/a\n" +
        "3=b.jpg|2026-02-03 04:05:06|http://example.invalid/b\n");
    Manager({Good()});
    ASSERT_TRUE(RunJob(umNotices, false));

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].mode, umInfo);
    EXPECT_EQ(reports[0].info.Info, 2);
    // In an announcement Ver carries the Size text from the manifest rather than a version, and
    // Info carries the Mode.
    EXPECT_EQ(reports[0].info.Ver, "400,300,20");
    EXPECT_EQ(reports[0].info.Url, Good() + "eng/news.htm");
    EXPECT_EQ(reports[1].mode, umNotices);
    EXPECT_EQ(reports[1].info.Info, 3);
    EXPECT_EQ(
        reports[1].info.Url,
        "Uhttp://example.invalid/page\tFhttp://example.invalid/a\tFhttp://example.invalid/b\t");
    // A cached picture is named after its item number, not after the file on the site.
    EXPECT_EQ(ReadBytes(app.File("temp/cache/2")), "jpeg bytes");
    EXPECT_EQ(ReadBytes(app.File("temp/cache/3")), "second picture");
    // Dates are counted in days, so 1.0 / 86400 allows a difference of one second. The cached file
    // takes the date written in the manifest, and that date decides later whether the picture is
    // fetched again.
    EXPECT_NEAR(GetFileModifiedDate(app.File("temp/cache/2")),
                StrToDateTimeOS("2026-01-02 03:04:05", 0), 1.0 / 86400);

    // Cached pictures of the same date are not fetched again.
    http.ClearRequests();
    ASSERT_TRUE(RunJob(umNotices, false));
    EXPECT_EQ(CountRequests(http, "GET", "/pics/a.jpg"), 0u);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/b.jpg"), 0u);
    ASSERT_EQ(reports.size(), 4u);
    // The second run announces the new version again as well, at index 2, so its notices are at
    // index 3.
    EXPECT_EQ(reports[3].info.Url, reports[1].info.Url);
}

TEST_F(UpdateJobs, NoAnnouncementForTheRunningVersion)
{
    // The version is read from the running test program, so it matches whatever that program's
    // version is. There is no [ad] section either, so any report at all would be the announcement.
    ServeManifest("[bin]\n[Info]\nUrl=news.htm\nVer=" + GetFileVersionStr(ProgramFileName()) +
                  "\n");
    Manager({Good()});
    ASSERT_TRUE(RunJob(umNotices, false));
    EXPECT_TRUE(reports.empty());
}

TEST_F(UpdateJobs, APackFromAnFtpSite)
{
    LoopbackFtpServer ftp;
    const std::string zip = ZipBytes({{"Sound/eng/0.wav", "voice"}});
    // FTP has no answer for a bare folder address, so there the manifest is a file named index.htm
    // in the language folder.
    ftp.AddFile("site/eng/index.htm",
                "[bin]\n[sound]\nVer=3\nUrl=sound.zip\nMD5=" + Md5Hex(zip) + "\n", 1700000000);
    ftp.AddFile("site/eng/sound.zip", zip, 1700000000);
    Manager({ftp.Url("site/")});
    ASSERT_TRUE(RunJob(umSoundPack, true));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, umSoundPack);
    EXPECT_EQ(reports[0].status, usDone);
    EXPECT_EQ(ReadBytes(app.File("Sound/eng/0.wav")), "voice");
    EXPECT_EQ(Installed("sound"), "3");

    // Installed and not forced: no report at all.
    ASSERT_TRUE(RunJob(umSoundPack, false));
    // The one report is still that of the forced run. A data check differs here: without force it
    // does report usCurrent.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(UpdateJobs, DataPackagesNeedATreeFile)
{
    app.Write("Data/eng/treesys.dat", "old tree");
    struct Case {
        const char* name;
        ZipEntries entries;
        uint8_t status;
    };
    // The names in a package have no folder, unlike those in a station-data archive: its files go
    // into the data folder of the current language. The failing case comes first, while the old
    // files are still there to compare with.
    const Case cases[] = {
        {"no tree", {{"data.dat", "package table"}}, usFailed},
        {"with tree", {{"data.dat", "package table"}, {"treesys.dat", "package tree"}}, usDone},
    };
    TempDir packages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const std::string local = packages.File(std::string(c.name) + ".zip");
        BuildZip(local, c.entries);
        // No sites at all: a package is named by its own path or address and needs no manifest.
        Manager({});
        Manager().StartJobWithText(local);
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].mode, umDataPackage);
        EXPECT_EQ(reports[0].status, c.status);
        const bool installed = c.status == usDone;
        EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")),
                  installed ? "package table" : "old table");
        EXPECT_EQ(ReadBytes(app.File("Data/eng/treesys.dat")),
                  installed ? "package tree" : "old tree");
    }
    // Counted over both cases, so the refused package did not have the tree saved.
    EXPECT_EQ(treeSaves, 1);

    // The same package from the site.
    Serve("pack.zip", ZipBytes({{"treesys.dat", "site tree"}}));
    reports.clear();
    Manager({});
    // The same call takes an address as well as a local path. This package holds a tree and no
    // table, which is enough to install it.
    Manager().StartJobWithText(Good() + "eng/pack.zip");
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, usDone);
    EXPECT_EQ(ReadBytes(app.File("Data/eng/treesys.dat")), "site tree");
}

TEST_F(UpdateJobs, ClosingWhileADownloadStallsReturnsPromptly)
{
    const std::string zip = ZipBytes(kDataEntries);
    ServeManifest(DataManifest(zip));
    HttpRoute stall;
    stall.body = zip;
    stall.stallAfterHeaders = true;
    http.SetRoute("/good/eng/data.zip", stall);
    Manager({Good()});
    Manager().StartJob(umData, true);
    // Waiting for the stall makes sure that the manager is closed in the middle of the download
    // and not before it has begun.
    ASSERT_TRUE(WaitUntilPumped([&] { return http.StallCount() == 1; }));
    // A weak pointer, so that the test does not keep the job alive itself. Once it has expired,
    // the job is really gone and not just taken off the list.
    std::weak_ptr<TUpdateThread> job = Manager().Threads().at(0);

    const auto start = std::chrono::steady_clock::now();
    DropManager();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(job.expired());
    EXPECT_TRUE(reports.empty());  // nothing reaches a closed program
    EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "old table");
}

TEST_F(UpdateJobs, ClosingWhileAJobWaitsForTheMainThreadReturnsPromptly)
{
    ServeManifest("[bin]\n[Data]\nVer=1\n");  // nothing to fetch: the job reports at once
    Manager({Good()});
    Manager().StartJob(umData, false);
    // The main thread is busy elsewhere and does not take the report.
    ASSERT_TRUE(WaitUntil([&] { return Dispatcher().PendingCount() == 1; }));
    std::weak_ptr<TUpdateThread> job = Manager().Threads().at(0);

    const auto start = std::chrono::steady_clock::now();
    DropManager();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(job.expired());
    // The dispatcher outlives the manager here, so the report queued before the close can still be
    // run. It has to reach nobody.
    Dispatcher().RunPending();
    EXPECT_TRUE(reports.empty());
}

TEST_F(UpdateJobs, AStoppedJobIsFreedAtOnceWithoutWaitingForTheMainThread)
{
    // Nothing to fetch: a job that runs reports at once, with a call the main thread must take.
    ServeManifest("[bin]\n[Data]\nVer=1\n");
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "stopped while it waits for the main thread"
                             : "stopped before it starts");
        http.ClearRequests();
        ManualDispatcher main;
        // The job is built by hand, without a manager, so that the test decides when it is
        // started, stopped and freed.
        const auto context = std::make_shared<TUpdateContext>(main, Hooks({Good()}));
        auto job = std::make_unique<TUpdateThread>(umData, context);
        job->OnUpdate = [](TUpdateThread*, uint8_t, uint8_t, const TUpdateFileRec&) {};
        if (started) {
            job->Resume();
            ASSERT_TRUE(WaitUntil([&] { return main.PendingCount() == 1; }));
        }
        job->Stop();

        // Freed on the main thread, which takes no call meanwhile. Should the job wait for it
        // after all, the watchdog lets it go after a while, so the test ends either way.
        std::atomic<bool> freed{false};
        std::thread watchdog([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!freed && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Reached in either case, after the job is freed or after ten seconds. A job that
            // needed this help would take far longer than the two seconds allowed below.
            main.BeginShutdown();
        });
        const auto start = std::chrono::steady_clock::now();
        job.reset();
        // Set before the join, or the watchdog would sit out its full ten seconds on every run.
        freed = true;
        watchdog.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // A job stopped before Resume must not have asked for the manifest at all.
        EXPECT_EQ(CountRequests(http, "GET", "/good/eng/"), started ? 1u : 0u);
        main.RunPending();  // what the job left queued runs into nothing that is gone
    }
}

TEST_F(UpdateJobs, ABlockingCallMadeOnTheMainThreadRunsAtOnce)
{
    ManualDispatcher main;
    TUpdateContext context(main, Hooks({}));
    const auto gate = std::make_shared<BlockingGate>();
    // Should the call wait for the main thread after all, the watchdog lets it go after a while.
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate->BeginShutdown();
    });
    int ran = 0;
    // This thread is the dispatcher's main thread, so queueing the call and waiting for it would
    // block for ever: nobody else would run the queue.
    const bool result = context.RunOnMain([&] { ++ran; }, *gate);
    returned = true;
    // The watchdog shuts the gate before it ends, so after the join the gate is certain to be
    // shut. The last call of this test depends on that.
    watchdog.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(main.PendingCount(), 0u);

    // Once the job's gate is shut (the job was stopped), the call does not run.
    EXPECT_FALSE(context.RunOnMain([&] { ++ran; }, *gate));
    EXPECT_EQ(ran, 1);
}

TEST_F(UpdateJobs, TheFullCheckReportsEachStepInTurn)
{
    // The version equals the one in the manifest, so the data step ends as current without a
    // download.
    IniFile(app.File("User.ini")).WriteString("Update", "data_eng", "5");
    ServeManifest(
        "[Data]\nVer=5\nUrl=data.zip\n[bin]\nVer=\n[Info]\nUrl=news.htm\nVer=99\n"
        "[ad]\ncount=1\n1=http://example.invalid/page\n");
    Manager({Good()});
    ASSERT_TRUE(RunJob(umAll, false));
    std::vector<std::pair<int, int>> seen;
    // The reports are compared in the order of their arrival, so a step that is skipped, repeated
    // or moved shows up.
    for (const auto& r : reports) seen.emplace_back(r.mode, r.status);
    const std::vector<std::pair<int, int>> expected = {
        {umData, usCurrent}, {umProgram, usCurrent}, {umInfo, usCurrent}, {umNotices, usCurrent}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CountRequests(http, "GET", "/good/eng/data.zip"), 0u);
}

TEST_F(UpdateJobs, KindsWithoutAJobEndSilently)
{
    // The only site refuses the connection, so a data or program check would report a failure
    // here. Silence shows that these kinds do not begin one.
    Manager({"http://127.0.0.1:1/"});
    Manager().StopAll();  // nothing listed: nothing happens
    for (int mode : {0, 3, 7, 8, 12, 200}) Manager().StartJob(mode, true);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace sorvel::test
