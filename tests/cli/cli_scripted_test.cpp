// varnel-ftp against scripted servers: servers that go silent or trickle,
// a server that ignores REST, and server text that carries escape sequences.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli/cli_run_support.h"
#include "ftp/support/fake_session.h"
#include "runtime/test_temp_folder.h"

namespace varnel::cli {
namespace {

using ftp::testing::FakeFtpScript;
using ftp::testing::FakeFtpServer;
using testing::CliRun;
using testing::RunVarnel;
using varnel::testing::ReadBytes;
using varnel::testing::TempFolder;
using varnel::testing::WriteBytes;

constexpr const char* kPayload = "0123456789";

// Banner, USER, PASS and TYPE I, as the client logs in.
FakeFtpScript LoggedIn() {
  return ftp::testing::LoginScript().Expect("TYPE I").Reply("200 Type set to I\r\n");
}

// SIZE of "f" answered with the payload's size, PASV, RETR and 150.
FakeFtpScript RetrOpened() {
  return LoggedIn()
      .Expect("SIZE f")
      .Reply("213 10\r\n")
      .ExpectPasv()
      .Expect("RETR f")
      .OpenData()
      .Reply("150 Opening BINARY mode data connection\r\n");
}

std::string UrlOf(const FakeFtpServer& server) {
  return "ftp://bob:secret@127.0.0.1:" + server.PortText() + "/";
}

std::size_t FilesIn(const TempFolder& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                                std::filesystem::directory_iterator()));
}

struct SilenceCase {
  const char* name;
  std::function<FakeFtpScript()> script;
  int status;
  std::string message;  // after "varnel-ftp: "; PEER stands for the server's address
};

class SilentServer : public ::testing::TestWithParam<SilenceCase> {};

// Every wait ends after --timeout without progress, whatever the server was
// in the middle of; no partial file is left behind.
TEST_P(SilentServer, EndsTheCommandWithATimeout) {
  FakeFtpServer server(GetParam().script());
  TempFolder folder;
  CliRun run = RunVarnel({"--timeout", "1", "-o", folder.File("f"), UrlOf(server), "get", "f"});
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  std::string message = GetParam().message;
  const std::size_t peer = message.find("PEER");
  if (peer != std::string::npos) message.replace(peer, 4, "127.0.0.1:" + server.PortText());
  EXPECT_EQ(run.err, "varnel-ftp: " + message + "\n") << server.Report();
  EXPECT_EQ(FilesIn(folder), 0u);
}

const std::string kGetTimedOut = "get \"f\": timed out: no progress for 1 second (--timeout)";

INSTANTIATE_TEST_SUITE_P(
    Table, SilentServer,
    ::testing::Values(
        SilenceCase{"NoBanner", [] { return FakeFtpScript().Stall(); }, 3,
                    "no answer from PEER within 1 second (--timeout)"},
        SilenceCase{
            "MidLogin",
            [] { return FakeFtpScript().Reply("220 ready\r\n").Expect("USER bob").Stall(); }, 3,
            "login timed out: no progress for 1 second (--timeout)"},
        SilenceCase{"MidSizeReply",
                    [] { return LoggedIn().Expect("SIZE f").Reply("213-Size of f\r\n").Stall(); },
                    4, kGetTimedOut},
        SilenceCase{"After150", [] { return RetrOpened().Stall(); }, 4, kGetTimedOut},
        SilenceCase{"MidData", [] { return RetrOpened().SendData("01234").Stall(); }, 4,
                    kGetTimedOut},
        SilenceCase{
            "MidFinalReply",
            [] { return RetrOpened().SendData(kPayload).CloseData().Reply("226 Trans").Stall(); },
            4, kGetTimedOut}),
    [](const ::testing::TestParamInfo<SilenceCase>& param_info) { return param_info.param.name; });

struct MaxTimeCase {
  const char* name;
  std::function<FakeFtpScript()> script;
  const char* timeout;
};

class SlowServer : public ::testing::TestWithParam<MaxTimeCase> {};

// --max-time ends a transfer that --timeout does not: one that keeps moving
// a byte a second, or a silent one with --timeout 0.
TEST_P(SlowServer, IsStoppedByMaxTime) {
  FakeFtpServer server(GetParam().script());
  TempFolder folder;
  CliRun run = RunVarnel({"--json", "--timeout", GetParam().timeout, "--max-time", "2", "-o",
                          folder.File("f"), UrlOf(server), "get", "f"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "varnel-ftp: get \"f\": stopped by --max-time after 2 seconds\n")
      << server.Report();
  EXPECT_NE(run.out.find("\"command\":\"get\",\"result\":\"error\""), std::string::npos) << run.out;
  EXPECT_EQ(FilesIn(folder), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlowServer,
    ::testing::Values(
        MaxTimeCase{"Trickling",
                    [] { return RetrOpened().SendData(std::string(60, 'x'), 1, 1000).CloseData(); },
                    "5"},
        MaxTimeCase{"SilentWithoutTimeout", [] { return RetrOpened().Stall(); }, "0"}),
    [](const ::testing::TestParamInfo<MaxTimeCase>& param_info) { return param_info.param.name; });

// A server that answers REST with 350 and then sends the whole file: the
// resumed file would hold its old part followed by the whole file.
TEST(ResumedDownload, ThatEndsWithAnotherSizeFailsAndKeepsTheOldPart) {
  FakeFtpServer server(LoggedIn()
                           .Expect("SIZE f")
                           .Reply("213 10\r\n")
                           .ExpectPasv()
                           .Expect("REST 4")
                           .Reply("350 Restarting at 4\r\n")
                           .Expect("RETR f")
                           .OpenData()
                           .Reply("150 Opening\r\n")
                           .SendData(kPayload)
                           .CloseData()
                           .Reply("226 Transfer complete\r\n")
                           .Expect("QUIT")
                           .Reply("221 Bye\r\n"));
  TempFolder folder;
  WriteBytes(folder.File("f"), "0123");
  CliRun run = RunVarnel({"--resume", UrlOf(server), "get", "f", folder.File("f")});
  EXPECT_EQ(run.status, 4);
  const std::string path = folder.File("f");
  EXPECT_EQ(run.err, "varnel-ftp: get \"f\" \"" + path +
                         "\": the server announced 10 bytes (SIZE) but " + path +
                         " ended with 14 bytes: the server did not continue at byte 4; " + path +
                         " was cut back to its 4 bytes\n")
      << server.Report();
  EXPECT_EQ(ReadBytes(path), "0123");
}

TEST(ResumedDownload, OfAFileLargerThanTheRemoteOneIsRefused) {
  FakeFtpServer server(
      LoggedIn().Expect("SIZE f").Reply("213 10\r\n").Expect("QUIT").Reply("221 Bye\r\n"));
  TempFolder folder;
  const std::string path = folder.File("f");
  WriteBytes(path, "0123456789AB");
  CliRun run = RunVarnel({"--resume", UrlOf(server), "get", "f", path});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "varnel-ftp: get \"f\" \"" + path + "\": " + path +
                         " has 12 bytes, more than the remote file's 10 bytes: nothing to resume\n")
      << server.Report();
  EXPECT_EQ(ReadBytes(path), "0123456789AB");
}

TEST(FreshDownload, ThatEndsWithAnotherSizeLeavesTheOldFile) {
  FakeFtpServer server(RetrOpened()
                           .SendData("0123456789abc")
                           .CloseData()
                           .Reply("226 Transfer complete\r\n")
                           .Expect("QUIT")
                           .Reply("221 Bye\r\n"));
  TempFolder folder;
  const std::string path = folder.File("f");
  WriteBytes(path, "mine");
  CliRun run = RunVarnel({UrlOf(server), "get", "f", path});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "varnel-ftp: get \"f\" \"" + path +
                         "\": the server announced 10 bytes (SIZE) but sent 13 bytes; " + path +
                         " was left as it was\n")
      << server.Report();
  EXPECT_EQ(ReadBytes(path), "mine");
  EXPECT_EQ(FilesIn(folder), 1u);
}

// A refusal and the -v log carry a reply that would clear the screen and
// retitle the terminal; standard error shows it as text.
TEST(HostileReplyText, ReachesTheTerminalAsVisibleEscapes) {
  FakeFtpServer server(LoggedIn()
                           .Expect("DELE f")
                           .Reply("550 \x1b[2J\x1b]0;owned\x07gone\r\n")
                           .Expect("QUIT")
                           .Reply("221 Bye\r\n"));
  CliRun run = RunVarnel({"-v", UrlOf(server), "rm", "f"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("< 550 \\x1b[2J\\x1b]0;owned\\x07gone\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("varnel-ftp: rm \"f\": the server refused DELE "
                         "(550 \\x1b[2J\\x1b]0;owned\\x07gone)\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace varnel::cli
