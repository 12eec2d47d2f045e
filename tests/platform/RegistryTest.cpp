/*
 * The tests use a registry of keys and values that is kept in an INI file. Most of them open a
 * key, work with values relative to it, and then check what a later lookup or a second object
 * finds. They cover case-insensitive paths, deletion, names and text that clash with INI syntax,
 * and the choice of the default file. The last test changes environment variables of the whole
 * process and puts them back.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/Exception.h"
#include "support/TempDir.h"

using namespace sorvel;
using sorvel::test::TempDir;

TEST(Registry, ValuesPersistAndKeyPathsIgnoreCase)
{
    TempDir dir;
    const std::string store = dir.File("cfg/Sorvel/registry.ini");  // folders made on first write
    {
        Registry reg(store);
        ASSERT_TRUE(reg.OpenKey("\\Software\\MediaPlayer\\ProxySettings\\HTTP", true));
        reg.WriteInteger("ProxyStyle", 2);
        reg.WriteString("ProxyName", "proxy.local");
        reg.WriteBool("Enabled", true);
        reg.CloseKey();
    }
    Registry reg(store);
    EXPECT_TRUE(reg.KeyExists("software/MEDIAPLAYER"));  // a parent exists with its child
    EXPECT_FALSE(reg.KeyExists("Software\\Other"));
    // The path differs from the one created in case, in the missing first backslash and in the
    // extra last one, and must still open the same key.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\mediaplayer\\proxysettings\\http\\", false));
    EXPECT_EQ(reg.ReadInteger("proxystyle", -1), 2);
    EXPECT_EQ(reg.ReadString("PROXYNAME"), "proxy.local");
    EXPECT_TRUE(reg.ReadBool("Enabled", false));
    EXPECT_TRUE(reg.ValueExists("ProxyName"));
    EXPECT_FALSE(reg.ValueExists("ProxyPort"));
    EXPECT_EQ(reg.ReadInteger("ProxyPort", 8080), 8080);
    // Kinds are read leniently: a number as text, text as a number.
    EXPECT_EQ(reg.ReadString("ProxyStyle"), "2");
    reg.WriteString("Port", "3128");
    EXPECT_EQ(reg.ReadInteger("Port", 0), 3128);
    // "proxy.local" is no number, so the default comes back.
    EXPECT_EQ(reg.ReadInteger("ProxyName", 5), 5);
}

TEST(Registry, OpenWithoutCreateLeavesTheOpenKey)
{
    TempDir dir;
    Registry reg(dir.File("r.ini"));
    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    EXPECT_FALSE(reg.OpenKey("A\\Missing", false));
    // The failed open must neither change the current key nor create the one it asked for.
    EXPECT_EQ(reg.CurrentPath(), "A\\B");
    EXPECT_FALSE(reg.KeyExists("A\\Missing"));

    // A store that cannot be written: no key opens, and a write says so.
    sorvel::test::WriteBytes(dir.File("plain"), "x");
    // The parent "plain" is a regular file, so no folder can be made there. This fails for every
    // user, whereas permission bits would not stop root.
    Registry broken(dir.File("plain/registry.ini"));
    EXPECT_FALSE(broken.OpenKey("A", true));
    EXPECT_EQ(broken.CurrentPath(), "");
    EXPECT_THROW(broken.WriteString("V", "x"), ERegistryException);
}

TEST(Registry, DeleteValueAndKeyWithSubkeys)
{
    TempDir dir;
    Registry reg(dir.File("r.ini"));
    // One call creates all three levels.
    ASSERT_TRUE(reg.OpenKey("Root\\Sub\\Leaf", true));
    reg.WriteString("V", "1");
    EXPECT_TRUE(reg.DeleteValue("v"));
    EXPECT_FALSE(reg.DeleteValue("v"));
    EXPECT_FALSE(reg.ValueExists("V"));

    ASSERT_TRUE(reg.OpenKey("RootSibling", true));
    // RootSibling is the open key at this point, so the name is taken from the top of the registry
    // and not relative to the open key.
    EXPECT_TRUE(reg.DeleteKey("root"));
    EXPECT_FALSE(reg.KeyExists("Root\\Sub\\Leaf"));
    EXPECT_FALSE(reg.KeyExists("Root"));
    EXPECT_TRUE(reg.KeyExists("RootSibling"));  // not a subkey, though it shares a prefix
    EXPECT_FALSE(reg.DeleteKey("Root"));
}

TEST(Registry, AnyNameAndTextRoundTrips)
{
    TempDir dir;
    const std::string store = dir.File("r.ini");
    // The text holds characters that mean something in an INI file, and a line break. It serves as
    // both name and value, so both need escaping on disk.
    const std::string nasty = "a=b \"q\" [x] 100% ;c\r\nnext";
    {
        Registry reg(store);
        ASSERT_TRUE(reg.OpenKey("Post Platform", true));
        reg.WriteString("", "default value");  // the key's default value
        reg.WriteString("User-agent: Mozilla/4.0 (compatible; MSIE 6.0)", "");
        reg.WriteString(nasty, nasty);
        reg.WriteString("Padded", " both ends\t ");
    }
    // Read through a copy: the process keeps what it wrote parsed, so only a file it has not
    // seen shows what the text on disk holds.
    std::filesystem::copy_file(store, dir.File("copy.ini"));
    Registry reg(dir.File("copy.ini"));
    ASSERT_TRUE(reg.OpenKey("post platform", false));
    EXPECT_EQ(reg.ReadString(""), "default value");
    // The stored text is empty, so the test asks whether the value exists. The name contains ":"
    // and "=" is absent, and its case differs from what was written.
    EXPECT_TRUE(reg.ValueExists("user-agent: mozilla/4.0 (compatible; msie 6.0)"));
    EXPECT_EQ(reg.ReadString(nasty), nasty);
    EXPECT_EQ(reg.ReadString("Padded"), " both ends\t ");
}

TEST(Registry, DefaultStoreFollowsXdgConfigHome)
{
    struct Case {
        const char* config;  // XDG_CONFIG_HOME, nullptr for unset
        const char* store;
    };
    // A trailing slash must not be doubled. Unset, empty and relative settings all lead to .config
    // below HOME.
    const Case cases[] = {
        {"/tmp/cfg-home", "/tmp/cfg-home/Sorvel/registry.ini"},
        {"/tmp/cfg-home/", "/tmp/cfg-home/Sorvel/registry.ini"},
        {nullptr, "/home/someone/.config/Sorvel/registry.ini"},
        {"", "/home/someone/.config/Sorvel/registry.ini"},
        {"relative/cfg", "/home/someone/.config/Sorvel/registry.ini"},  // only absolute counts
    };
    // The value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. The optional keeps an unset variable apart from an empty one.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    const auto oldConfig = saved("XDG_CONFIG_HOME");
    const auto oldHome = saved("HOME");
    ::setenv("HOME", "/home/someone", 1);
    for (const auto& c : cases) {
        restore("XDG_CONFIG_HOME", c.config ? std::optional<std::string>(c.config) : std::nullopt);
        // EXPECT and not ASSERT: a fatal failure would leave the function before the two restore
        // calls, and later tests would run with the changed environment.
        EXPECT_EQ(Registry::DefaultStoreFile(), c.store) << (c.config ? c.config : "(unset)");
    }
    restore("XDG_CONFIG_HOME", oldConfig);
    restore("HOME", oldHome);
}
