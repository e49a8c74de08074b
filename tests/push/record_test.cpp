// linkcourier-push end to end, against the simulator on loopback. The record: what waits and what
// was pushed, one run at a time, killed runs, bad records, and asking it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/push/postgres_server.h"
#include "tests/push/push_fixture.h"
#include "tests/support/moved_clock.h"
#include "tests/support/scripted_server.h"

namespace lc::test {
namespace {

// 25,000 links, 2,000 a request, a quota of 10,000: exactly 10,000 accepted, the other 15,000
// kept in their order; another run that day sends nothing, the quota known to be spent, and the
// next day's run, with a fresh quota, sends them and empties the file. The runs
// share a state file: a third run over the same links sends nothing, and a sitemap whose
// <lastmod> says one page changed sends exactly that one. The files stand in a folder whose name
// code page 936 cannot hold whole (Chinese and Korean), which Windows reads through its wide calls.
TEST_F(PushProgramTest, BatchesWithinTheQuotaKeepsTheRestAndSkipsWhatWasPushed) {
  const std::string links = write("links.txt", numbered_links(0, 25000) + "ftp://bad\n");
  std::filesystem::create_directory(std::filesystem::path(files_.file("中文한")));
  const std::string kept = " --pending " + files_.file("中文한/pending.txt") + " --state " +
                           files_.file("中文한/state.txt") + " ";
  std::string address = start_simulator({"--quota", "10000", "--max-links", "2000"});
  Outcome first = push("-i '" + address + "' --batch 2000" + kept + links);
  // Links that wait only for the next day's quota are a large site's normal night.
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(requests_recorded(), 5);
  EXPECT_NE(first.output.find("共发送：10000条，成功：10000条，被拒绝：0条，待推送：15000条"),
            std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("无效链接，已跳过：ftp://bad"), std::string::npos);
  EXPECT_EQ(read("中文한/pending.txt"), numbered_links(10000, 25000));
  EXPECT_EQ(first.output.find("demo-token"), std::string::npos) << "the token is never printed";

  // The same day the quota is known to be spent: nothing goes; the next day, the rest.
  const Outcome spent = push("-i '" + address + "'" + kept);
  EXPECT_EQ(spent.exit_code, 0) << spent.output;
  EXPECT_EQ(requests_recorded(), 5);
  address = start_simulator({"--quota", "20000", "--max-links", "2000"});
  const Outcome second = push("-i '" + address + "'" + kept, "", next_day());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_EQ(read("中文한/pending.txt"), "");

  address = start_simulator({});
  const Outcome third = push("-i '" + address + "'" + kept + links, "", next_day());
  EXPECT_EQ(third.exit_code, 0) << third.output;
  EXPECT_NE(third.output.find("共发送：0条"), std::string::npos) << third.output;
  EXPECT_NE(third.output.find("已推送过：25000条"), std::string::npos) << third.output;

  const std::string sitemap = write(
      "sitemap.xml",
      "<urlset><url><loc>https://www.example.com/p/100001.html</loc><lastmod>2020-01-01</lastmod>"
      "</url><url><loc>https://www.example.com/p/100002.html</loc><lastmod>2099-01-01T00:00+08:00"
      "</lastmod></url><url><loc>https://www.example.com/p/100003.html</loc></url></urlset>");
  const Outcome fourth =
      push("-i '" + address + "'" + kept + "--sitemap " + sitemap, "", next_day());
  EXPECT_EQ(fourth.exit_code, 0) << fourth.output;
  EXPECT_NE(fourth.output.find("共发送：1条"), std::string::npos) << fourth.output;
  EXPECT_TRUE(recorded(1).ends_with("\r\n\r\nhttps://www.example.com/p/100002.html"));
}

// Killed at any moment, a run leaves the record as it was after its last recorded answer: the
// next run carries on, and only the one request in flight at each kill can go out twice.
TEST_F(PushProgramTest, KilledRunsLoseNothingAndResendOnlyTheRequestInFlight) {
  if (std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
    GTEST_SKIP() << "killing wine64 leaves the Windows process to Wine's server";
  const std::string address = start_simulator({"--delay-ms", "150"});
  const std::string links = write("links.txt", numbered_links(0, 1200));
  const std::string run =
      "--batch 100 --state " + files_.file("record.db") + " -i '" + address + "' " + links;
  for (const char* moment : {"0.5", "1.1"}) {
    const Outcome killed = push(run, "", std::string("timeout -s KILL ") + moment);
    EXPECT_EQ(killed.exit_code, 128 + 9) << killed.output;  // timeout says the program was killed
  }
  const Outcome last = push(run);
  EXPECT_EQ(last.exit_code, 0) << last.output;
  const std::map<std::string, int> sent =
      times_sent(all_recorded([&](int n) { return recorded(n); }, requests_recorded()));
  EXPECT_EQ(sent.size(), 1200u);
  const auto twice = std::count_if(sent.begin(), sent.end(), [](auto& s) { return s.second > 1; });
  EXPECT_LE(twice, 2 * 100) << "only the request in flight at each kill goes out again";
  EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](auto& s) { return s.second <= 2; }));

  const Outcome status = push("status --json --state " + files_.file("record.db"));
  const nlohmann::json counts = nlohmann::json::parse(status.output)[0];
  EXPECT_EQ(counts["site"], "www.example.com");
  EXPECT_EQ(counts["accepted"], 1200);
  EXPECT_EQ(counts["accepted_today"], 1200);
  EXPECT_EQ(counts["waiting"], 0);
  EXPECT_EQ(counts["last_exit_code"], 0);
  const Outcome history =
      push("history --links --csv --site www.example.com --state " + files_.file("record.db"));
  EXPECT_EQ(std::count(history.output.begin(), history.output.end(), '\n'), 1 + 3 * 1200)
      << "a heading, then each link seen, sent and accepted";
  // One line a run: the killed ones never came to their end.
  std::istringstream runs(push("history --state " + files_.file("record.db")).output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(runs, line);)
    lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.back().find("\twww.example.com\tpush\t0\t成功\t"), std::string::npos)
      << lines.back();
  for (std::size_t at = 0; at + 1 < lines.size(); ++at)
    EXPECT_NE(lines[at].find("\t\twww.example.com\tpush\t\t未结束\t"), std::string::npos)
        << lines[at];
  EXPECT_EQ(push("history --since 2099-01-01 --state " + files_.file("record.db")).output, "");
}

// Two runs started together over one destination of a record: the second sends nothing and says
// who holds it; with --wait it waits, then sends only what the first left. A run for another
// destination of the record goes ahead beside it.
TEST_F(PushProgramTest, OverlappingRunsTakeTurns) {
  const std::string address = start_simulator({"--delay-ms", "1200"});
  const std::string links = write("links.txt", numbered_links(0, 600));
  // One record under three names: its own, a symbolic link and a hard link to it. The first run
  // lasts seven seconds, for the four after it to start under Wine too.
  const auto run = [&](const std::string& record, const std::string& lane = "") {
    return "--batch 100 --state " + files_.file(record) + " -i '" + address + lane + "' " +
           (lane.empty() ? links : write("one.txt", numbered_links(0, 1))) + " 2>&1";
  };
  std::filesystem::create_symlink(files_.file("record.db"), files_.file("symbolic.db"));
  // The others start once the first holds the record: its first request has arrived.
  const Outcome together = shell(
      program(run("record.db")) + " >" + files_.file("first.txt") + " & until [ -e " +
      records_.file("request-1") + " ]; do sleep 0.05; done; " + program(run("record.db")) +
      "; echo \"own: $?\"; " + program(run("record.db", "&lane=2")) + "; echo \"other: $?\"; " +
      program(run("symbolic.db")) + "; echo \"symbolic: $?\"; ln " + files_.file("record.db") +
      " " + files_.file("hard.db") + "; " + program(run("hard.db")) + "; echo \"hard: $?\"; " +
      program("--wait 60 " + run("record.db")) + "; echo \"waited: $?\"; wait");
  // Reached by its own name, the record names the run that holds it.
  EXPECT_NE(together.output.find("另一次运行正在使用此记录（进程 "), std::string::npos)
      << together.output;
  EXPECT_NE(together.output.find("own: 5"), std::string::npos) << together.output;
  EXPECT_NE(together.output.find("other: 0"), std::string::npos) << together.output;
  EXPECT_NE(together.output.find("symbolic: 5"), std::string::npos) << together.output;
  EXPECT_NE(together.output.find("hard: 5"), std::string::npos) << together.output;
  EXPECT_NE(
      together.output.find("共发送：0条，成功：0条，被拒绝：0条，待推送：0条，已推送过：600条"),
      std::string::npos)
      << together.output;
  EXPECT_NE(together.output.find("waited: 0"), std::string::npos) << together.output;
  EXPECT_EQ(requests_recorded(), 7) << read("first.txt");
}

// A destination has one sender, whatever the others' clocks, process numbers or pauses say: a
// run beside a working one, from another process space under the same host name or with its
// clock ten minutes ahead, finds it held; one that takes over the lease a paused run let expire
// sends what is left, and the paused one, continued, sends nothing more (only its request in
// flight goes twice).
TEST_F(PushProgramTest, OneSenderWhateverTheOthersClocksNumbersAndPausesSay) {
  if (::geteuid() != 0 || std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
    GTEST_SKIP() << "process spaces need root, and pauses a Linux process";
  const std::string address = start_simulator({"--delay-ms", "400"});
  PostgresServer* server = PostgresServer::shared();
  const std::string isolated = "unshare --pid --fork --mount-proc ";
  const struct {
    const char* what;
    std::string record;
    std::string first_way, second_way;  // how each run starts: words before the program
    bool paused;
    int second_exit, first_exit;
    std::size_t requests, twice;
  } cases[] = {
      // The first's process number (2, below the shell) is none in the second's space.
      {"process spaces", files_.file("spaces.db"), isolated + "sh -c \"", isolated + "env ", false,
       5, 0, 6, 0},
      {"clock ahead", server != nullptr ? server->new_database() : "", "",
       moved_clock("+10m") + " ", false, 5, 0, 6, 0},
      {"paused", files_.file("paused.db"), "", "", true, 0, 5, 7, 100},
  };
  int first_link = 0;
  for (const auto& c : cases) {
    if (c.record.empty()) continue;  // no PostgreSQL
    first_link += 1000;
    const std::string links = write("links.txt", numbered_links(first_link, first_link + 600));
    const std::string run =
        "--batch 100 --lease 4 --state '" + c.record + "' -i '" + address + "' " + links;
    const int before = requests_recorded();
    const std::string first = c.first_way.ends_with('"')
                                  ? c.first_way + "env " + program(run) + "; exit \\$?\""
                                  : c.first_way + program(run);
    const Outcome together =
        shell(first + " >" + files_.file("first.txt") + " 2>&1 & first=$!; until [ -e " +
              records_.file("request-" + std::to_string(before + 1)) + " ]; do sleep 0.05; done; " +
              (c.paused ? "kill -STOP $first; sleep 5; " : "") + c.second_way + program(run) +
              " 2>&1; echo \"second: $?\"; " + (c.paused ? "kill -CONT $first; " : "") +
              "wait $first; echo \"first: $?\"");
    const std::string said = together.output + read("first.txt");
    EXPECT_NE(together.output.find("second: " + std::to_string(c.second_exit)), std::string::npos)
        << c.what << "\n"
        << said;
    EXPECT_NE(together.output.find("first: " + std::to_string(c.first_exit)), std::string::npos)
        << c.what << "\n"
        << said;
    std::vector<std::string> requests;
    for (int n = before + 1; n <= requests_recorded(); ++n)
      requests.push_back(recorded(n));
    EXPECT_EQ(requests.size(), c.requests) << c.what << "\n" << said;
    const std::map<std::string, int> sent = times_sent(requests);
    EXPECT_EQ(sent.size(), 600u) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                  sent.begin(), sent.end(), [](const auto& link) { return link.second > 1; })),
              c.twice)
        << c.what << "\n"
        << said;
  }
}

// Asking the record writes nothing: another user who may only read it can ask it.
TEST_F(PushProgramTest, AskingTheRecordWritesNothing) {
  if (::geteuid() != 0 || std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
    GTEST_SKIP() << "needs root, to ask as another user";
  const std::string record = files_.file("record.db");
  ASSERT_EQ(push("--state " + record + " -i '" + start_simulator({}) + "'", numbered_links(0, 2))
                .exit_code,
            0);
  std::filesystem::permissions(
      files_.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env ";
  const std::pair<const char*, const char*> queries[] = {{"status", "www.example.com"},
                                                         {"history --links", "100001.html"}};
  for (const auto& [query, said] : queries) {
    const Outcome asked =
        shell(as_nobody + program(std::string(query) + " --state " + record) + " 2>&1");
    EXPECT_EQ(asked.exit_code, 0) << query << ": " << asked.output;
    EXPECT_NE(asked.output.find(said), std::string::npos) << asked.output;
  }
}

// What the queries and migrate find wrong is said in the record's words, its password hidden,
// and nothing is made where nothing was: no tables in an empty database, no file for a mistyped
// path or for a server's connection words. The validators a run on a server keeps here are no
// record, and a folder of records the user may not read is said to be so.
TEST_F(PushProgramTest, QueriesAndMigrationMakeNothingWhereNothingWas) {
  PostgresServer* server = PostgresServer::shared();
  if (server == nullptr || std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
    GTEST_SKIP() << "records on a server are the Linux build's, with PostgreSQL installed";
  const std::string empty = server->new_database();
  const std::string missing = files_.file("missing.db");
  const std::string words = "host=/tmp password=secret dbname=links";
  const struct {
    std::string command;
    int exit_code;
    std::string says;
  } cases[] = {
      {"status --state '" + empty + "'", 2, "记录里还什么也没有"},
      {"history --state '" + empty + "'", 2, "记录里还什么也没有"},
      {"migrate --from '" + empty + "' --to to.db", 2, "记录里还什么也没有"},
      {"migrate --from " + missing + " --to to.db", 6, "missing.db: No such file"},
      {"migrate --from postgresql://pusher:secret@127.0.0.1:1/links --to to.db", 6,
       "postgresql://pusher@127.0.0.1:1/links: 无法使用记录"},
      {"migrate --from '" + words + "' --to to.db", 2, "请写成 postgresql:// 地址"},
      {"status --state '" + words + "'", 2, "请写成 postgresql:// 地址"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = shell("cd " + files_.path() + " && " + program(c.command) + " 2>&1");
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.command << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("secret"), std::string::npos) << outcome.output;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(files_.file("to.db")));
  for (const auto& entry : std::filesystem::directory_iterator(files_.path()))
    EXPECT_EQ(entry.path().string().find("password"), std::string::npos) << entry.path();
  EXPECT_EQ(shell("psql -tA -d '" + empty +
                  "' -c 'SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()'")
                .output,
            "0\n");

  ASSERT_EQ(push("-i '" + start_simulator({}) + "' --state '" + server->new_database() + "'",
                 numbered_links(0, 2))
                .exit_code,
            0);
  const Outcome none = push("status");
  EXPECT_EQ(none.exit_code, 2) << none.output;
  EXPECT_NE(none.output.find("没有找到记录"), std::string::npos) << none.output;
  if (::geteuid() != 0) return;
  const std::string service = files_.file("service/linkcourier");
  std::filesystem::create_directories(service);
  std::filesystem::permissions(service, std::filesystem::perms::owner_all);
  std::filesystem::permissions(
      files_.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  const Outcome unread = shell("setpriv --reuid=65534 --regid=65534 --clear-groups env " +
                               program("status") + " 2>&1");
  EXPECT_EQ(unread.exit_code, 6) << unread.output;
  EXPECT_NE(unread.output.find(service + ": Permission denied"), std::string::npos)
      << unread.output;
}

// Without --state the queries look in the user's state directory and in the service's, and say
// where they looked when neither holds a record.
TEST_F(PushProgramTest, QueriesFindTheServicesRecords) {
  if (std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
    GTEST_SKIP() << "the Windows build's scheduled task keeps its records as its user";
  for (const char* query : {"status", "history"}) {
    const Outcome none = push(query);
    EXPECT_EQ(none.exit_code, 2) << none.output;
    EXPECT_NE(none.output.find("没有找到记录（查看了 " + files_.file("state/linkcourier") + "、" +
                               files_.file("service/linkcourier") + "）"),
              std::string::npos)
        << none.output;
  }
  std::filesystem::create_directories(files_.file("service/linkcourier"));
  const std::string record = files_.file("service/linkcourier/state.db");
  ASSERT_EQ(push("--state " + record + " -i '" + start_simulator({}) + "'", numbered_links(0, 2))
                .exit_code,
            0);
  const Outcome status = push("status");
  EXPECT_EQ(status.exit_code, 0) << status.output;
  const std::vector<std::string> row = status_row(status.output, "push");
  ASSERT_EQ(row.size(), 12u) << status.output;
  EXPECT_EQ(row[3], "2") << status.output;  // accepted
}

// A text state file of earlier versions is taken in whole, and kept beside the record.
TEST_F(PushProgramTest, ATextStateFileIsTakenIn) {
  const std::string address = start_simulator({});
  std::string text;
  for (int i = 0; i < 3; ++i)
    text +=
        "2026-12-01T00:00:00Z\thttps://www.example.com/p/" + std::to_string(100000 + i) + ".html\n";
  write("state.txt", text + "2026-12-01T00:0");  // a last line cut short by a crash
  const Outcome outcome = push("-i '" + address + "' --state " + files_.file("state.txt") + " " +
                               write("links.txt", numbered_links(0, 5)));
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("共发送：2条，成功：2条，被拒绝：0条，待推送：0条，已推送过：3条"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(read("state.txt.imported"), text + "2026-12-01T00:0");
}

// A record that cannot be used is named with its reason, and nothing is sent.
TEST_F(PushProgramTest, BadRecordsSendNothing) {
  const std::string address = start_simulator({});
  const std::string links = write("links.txt", numbered_links(0, 50));
  const std::string ours = files_.file("ours.db");
  ASSERT_EQ(push("-i '" + address + "' --state " + ours + " " + links).exit_code, 0);
  const int sent_before = requests_recorded();
  const auto sqlite = [](const std::string& path, const std::string& sql) {
    ASSERT_TRUE(run_command({"sqlite3", path, sql}));
  };
  const std::string newer = files_.file("newer.db");
  std::filesystem::copy_file(ours, newer);
  sqlite(newer, "PRAGMA user_version = 99");
  const std::string other = files_.file("other.db");
  sqlite(other, "CREATE TABLE notes(text)");
  const std::string damaged = files_.file("damaged.db");
  std::filesystem::copy_file(ours, damaged);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);  // every page but the first, which says what the file is
    file << std::string(std::filesystem::file_size(ours) - 4096, '\xA5');
  }
  struct Case {
    std::string path;
    std::string message;
  };
  std::vector<Case> cases = {
      {write("junk.db", "\x01\x02 not a record"), "junk.db: 不是 linkcourier-push 的记录"},
      {other, "other.db: 不是 linkcourier-push 的记录"},
      {newer, "newer.db: 记录来自更新版本的 linkcourier-push（格式 99"},
      {damaged, "damaged.db: 记录已损坏，或不是数据库"},
      // A location no backend knows is not taken for a file's name.
      {"mysql://db.example/links", "mysql://db.example/links: 此版本不认识这种记录位置"},
      // A server that cannot be reached: its password never shown. Windows keeps files only.
      {"postgresql://linkcourier:secret@127.0.0.1:1/links",
       std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr
           ? "postgresql: 此版本只把记录存在文件里"
           : "postgresql://linkcourier@127.0.0.1:1/links: 无法使用记录：connection to server"},
  };
  // On a server: a record older than the first a server kept, another program's table of one of
  // the record's names, and a user who may not make tables.
  if (PostgresServer* server = PostgresServer::shared();
      server != nullptr && std::getenv("LINKCOURIER_PUSH_COMMAND") == nullptr) {
    const auto database = [&](const std::string& sql) {
      const std::string uri = server->new_database();
      if (!sql.empty()) {
        EXPECT_TRUE(run_command({"psql", "-q", "-d", uri, "-c", sql}));
      }
      return uri;
    };
    cases.push_back({database("CREATE TABLE record_version(application BIGINT, version BIGINT); "
                              "INSERT INTO record_version VALUES(1280000850, 8)"),
                     "记录的格式 8 早于数据库服务器上最早的记录格式 9"});
    cases.push_back({database("CREATE TABLE runs(note TEXT)"), "不是 linkcourier-push 的记录"});
    std::string plain = database("DROP ROLE IF EXISTS plain; CREATE ROLE plain LOGIN");
    plain.replace(plain.find("user=linkcourier"), 16, "user=plain");
    cases.push_back({plain, "数据库用户的权限不够"});
  }
  for (const auto& c : cases) {
    const Outcome outcome =
        push("-i '" + address + "' --state '" + c.path + "' " + links + " --again");
    EXPECT_EQ(outcome.exit_code, 6) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("secret"), std::string::npos) << outcome.output;
  }
  EXPECT_EQ(requests_recorded(), sent_before);
}

// A full disk while recording: a clear message, the run stops, and the record is as it was after
// the last answer once there is room again.
TEST_F(PushProgramTest, AFullDiskStopsTheRunAndKeepsTheRecord) {
  const std::string disk = files_.file("disk");
  std::filesystem::create_directory(disk);
  if (::geteuid() != 0 || !run_command({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk}))
    GTEST_SKIP() << "a small disk needs root to mount a tmpfs";
  const std::string address = start_simulator({});
  const std::string record = disk + "/record.db";
  const Outcome first = push("-i '" + address + "' --state " + record + " " +
                             write("few.txt", numbered_links(0, 10)));
  run_command({"sh", "-c", "cat /dev/zero > " + disk + "/filler 2>/dev/null; true"});
  const Outcome full = push("-i '" + address + "' --state " + record + " " +
                            write("many.txt", numbered_links(10, 5000)));
  std::filesystem::remove(disk + "/filler");  // room again: the record is as it was
  const Outcome status = push("status --json --state " + record);
  run_command({"umount", disk});
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(full.exit_code, 6) << full.output;
  EXPECT_NE(full.output.find("record.db: 磁盘已满"), std::string::npos) << full.output;
  EXPECT_EQ(nlohmann::json::parse(status.output)[0]["accepted"], 10) << status.output;
}

// Runs of one config over a record on a server, as several machines run it: `sites` sites of
// `links` links each, each site its own destination on the simulator.
class SharedRecordTest : public PushProgramTest {
 protected:
  void SetUp() override {
    if (std::getenv("LINKCOURIER_PUSH_COMMAND") != nullptr)
      GTEST_SKIP() << "the Windows build keeps its record in a file";
    server_ = PostgresServer::shared();
    if (server_ == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  }

  // The shell words of one run of the config.
  std::string sites(int sites, int links, int batch, const std::string& delay_ms) {
    const std::string address = start_simulator({"--delay-ms", delay_ms, "--quota", "10000000"});
    state_ = server_->new_database();
    std::string config = "state = \"" + state_ + "\"\n";
    std::string environment;
    for (int site = 1; site <= sites; ++site) {
      const std::string lane = std::to_string(site);
      config += "[[site]]\nname = \"s" + lane + "\"\nfiles = [\"" +
                write("links" + lane + ".txt", numbered_links(site * links, site * links + links)) +
                "\"]\n[site.push]\ninterface_env = \"LANE" + lane +
                "\"\nbatch = " + std::to_string(batch) + "\n";
      environment += " LANE" + lane + "='" + address + "&lane=" + lane + "'";
    }
    config_ = write("sites.toml", config);
    return program("--config " + config_, environment);
  }

  // How often the simulator was sent each link.
  std::map<std::string, int> sent() const {
    return times_sent(all_recorded([&](int n) { return recorded(n); }, requests_recorded()));
  }

  PostgresServer* server_ = nullptr;
  std::string state_;
  std::string config_;
};

// Each sends the sites no other holds and comes back to the rest: every link goes out once and
// every run ends well.
TEST_F(SharedRecordTest, RunsSendEachLinkOnce) {
  const std::string run = sites(4, 200, 50, "100");
  const Outcome together = shell("for w in 1 2 3 4; do (" + run + " >" + files_.file("run") +
                                 "$w.txt 2>&1; echo \"run $w: $?\") & done; wait");
  for (int w = 1; w <= 4; ++w) {
    const std::string name = "run" + std::to_string(w);
    EXPECT_NE(together.output.find("run " + std::to_string(w) + ": 0"), std::string::npos)
        << read(name + ".txt");
  }
  const std::map<std::string, int> times = sent();
  EXPECT_EQ(times.size(), 800u);
  EXPECT_TRUE(
      std::all_of(times.begin(), times.end(), [](const auto& link) { return link.second == 1; }));
}

// Four workers, each started again until its run ends well, are killed at random and the server
// is restarted once under them: every link reaches the engine, and again only where it was in
// flight when its sender was killed, and the record's counts are the engine's.
TEST_F(SharedRecordTest, KilledWorkersAndARestartedServerLoseNothing) {
  constexpr int kBatch = 500;
  const std::string run = sites(10, 10'000, kBatch, "20");
  const Outcome workers =
      shell("for w in 1 2 3 4; do (until " + run + " >>" + files_.file("worker") +
            "$w.txt 2>&1; do sleep 0.1; done) & done; "
            // Killed at random until all are done; the server restarted after the fourth kill.
            "kills=0; while pgrep -f '^" +
            push_command() + " --config " + config_ +
            "' >/dev/null; do "
            "sleep 0.$((RANDOM % 9 + 1)); pid=$(pgrep -f '^" +
            push_command() + " --config " + config_ +
            "' | shuf -n 1); [ -n \"$pid\" ] && kill -9 $pid 2>/dev/null && kills=$((kills + 1)); "
            "[ $kills -eq 4 ] && { " +
            server_->restart_command() +
            " >/dev/null 2>&1; kills=5; }; "
            "[ $kills -ge 12 ] && break; done; wait; echo \"kills: $kills\"");
  const int kills = std::stoi(workers.output.substr(workers.output.find("kills: ") + 7));
  EXPECT_GT(kills, 4) << "the server was not restarted under the workers";
  const std::map<std::string, int> times = sent();
  EXPECT_EQ(times.size(), 100'000u) << workers.output;
  const long again =
      std::count_if(times.begin(), times.end(), [](const auto& link) { return link.second > 1; });
  EXPECT_LE(again, static_cast<long>(kills) * kBatch);
  const Outcome status = push("status --json --state '" + state_ + "'");
  std::int64_t accepted = 0;
  for (const nlohmann::json& row : nlohmann::json::parse(status.output))
    accepted += row["accepted"].get<std::int64_t>();
  EXPECT_EQ(accepted, static_cast<std::int64_t>(times.size())) << status.output;
}

}  // namespace
}  // namespace lc::test
