/*
 * Tests for the camera extension registry and the single-instance lock. They cover how status
 * lines are formatted, how registration text is validated when read, and the full cycle of
 * installing, registering, listing, enabling and removing an extension. The lock test checks that
 * only one holder exists at a time, which process holds it, and that the lock is free again once
 * released.
 */
#include "platform/vcam/ExtensionRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/vcam/InstanceLock.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

using vcam::ExtensionRegistration;
using vcam::ExtensionRegistry;

TEST(ExtensionRegistry, StatusLinesTakeTheFormTheManagerParses) {
  const ExtensionRegistration r{"com.orbelfin.cuewright.CameraExtension", "1.0.0", "/x/y", "direct"};
  // The form is "identifier (version) [activated enabled|disabled]".
  EXPECT_EQ(ExtensionRegistry::statusLine(r, true), "com.orbelfin.cuewright.CameraExtension (1.0.0) [activated enabled]");
  EXPECT_EQ(ExtensionRegistry::statusLine(r, false),
            "com.orbelfin.cuewright.CameraExtension (1.0.0) [activated disabled]");
  const ExtensionRegistration odd{"a.b", "1\n2", "/x", "direct"};
  // The newline in the version becomes a space, so one registration never spans two lines.
  EXPECT_EQ(ExtensionRegistry::statusLine(odd, true), "a.b (1 2) [activated enabled]") << "always one line";
}

TEST(ExtensionRegistry, RegistrationFilesAreCheckedWhenRead) {
  const ExtensionRegistration r{"com.orbelfin.cuewright.CameraExtension", "1.0.0", "/home/a/bin/x", "systemd"};
  // Serializing and then parsing gives back an equal registration.
  EXPECT_EQ(ExtensionRegistry::parse(ExtensionRegistry::serialize(r)), r);
  // Refused inputs: empty text, an array, missing fields, an identifier containing "..", a
  // relative executable path, and a version that is a number rather than a string.
  const char* bad[] = {"", "[]", "{\"identifier\":\"a\"}",
                       "{\"identifier\":\"../x\",\"version\":\"1\",\"executable\":\"/x\",\"backend\":\"direct\"}",
                       "{\"identifier\":\"a.b\",\"version\":\"1\",\"executable\":\"relative\",\"backend\":\"direct\"}",
                       "{\"identifier\":\"a.b\",\"version\":1,\"executable\":\"/x\",\"backend\":\"direct\"}"};
  for (const char* text : bad) EXPECT_FALSE(ExtensionRegistry::parse(text)) << text;
  // Refused identifiers: empty, a leading dot, an empty segment, a slash, and a space.
  for (const char* id : {"", ".hidden", "a..b", "a/b", "a b"}) EXPECT_FALSE(ExtensionRegistry::isIdentifier(id)) << id;
}

TEST(ExtensionRegistry, ActivationPlacesAnExecutableCopyAndTheRegistrationIsListed) {
  TempDir dir;
  const ExtensionRegistry registry(dir.path() / "extensions");
  const auto source = dir.path() / "ext";
  std::ofstream(source) << "#!/bin/sh\nexit 0\n";
  std::string why;
  ASSERT_TRUE(registry.installExecutable(source, "a.b", &why)) << why;
  struct stat st {};
  ASSERT_EQ(::stat(registry.executablePlace("a.b").c_str(), &st), 0);
  // The installed copy gets mode 0755 and belongs to the effective user.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  const ExtensionRegistration r{"a.b", "2.0", registry.executablePlace("a.b"), "direct"};
  ASSERT_TRUE(registry.write(r, &why)) << why;
  EXPECT_EQ(registry.list(), std::vector<ExtensionRegistration>{r});
  EXPECT_EQ(registry.find("a.b"), r);
  EXPECT_TRUE(ExtensionRegistry::isEnabled(r));
  ::chmod(registry.executablePlace("a.b").c_str(), 0644);
  EXPECT_FALSE(ExtensionRegistry::isEnabled(r));
  // Removal deletes both the registration and the copied executable.
  ASSERT_TRUE(registry.remove("a.b", &why));
  EXPECT_TRUE(registry.list().empty());
  EXPECT_FALSE(std::filesystem::exists(registry.executablePlace("a.b")));
}

TEST(InstanceLock, OneHolderAtATimeAndItsProcessIsKnown) {
  TempDir dir;
  const auto path = dir.path() / "x.lock";
  EXPECT_EQ(vcam::InstanceLock::holder(path), -1);
  auto first = vcam::InstanceLock::acquire(path);
  ASSERT_TRUE(first);
  // The lock is exclusive even inside the process that holds it.
  EXPECT_FALSE(vcam::InstanceLock::acquire(path)) << "a second instance is refused";
  EXPECT_EQ(vcam::InstanceLock::holder(path), ::getpid());
  // `stopHolder` compares the holder's program name first, so here it signals nothing and returns
  // false.
  EXPECT_FALSE(vcam::InstanceLock::stopHolder(path, "not-this-program", std::chrono::milliseconds(10)))
      << "never signals a process of another name";
  // Releasing the lock clears its holder, and a new acquire then succeeds.
  first.reset();
  EXPECT_EQ(vcam::InstanceLock::holder(path), -1);
  EXPECT_TRUE(vcam::InstanceLock::acquire(path));
}

}  // namespace
}  // namespace cw::test
