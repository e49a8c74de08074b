// The record's state changes, through its interface, on each backend (a real file, a real
// server): what waits, what an answer leaves of each link, what a later intake sends again, and
// what the record tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_lock.h"
#include "push/record/postgres_connection.h"
#include "push/record/record_factory.h"
#include "push/record/record_migration.h"
#include "tests/push/postgres_server.h"
#include "tests/support/child_process.h"

namespace lc::push {
namespace {

enum class Backend { kFile, kServer };

class RecordTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kFile) return;
    test::PostgresServer* server = test::PostgresServer::shared();
    if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
    location_ = server->new_database();
  }

  static constexpr const char* kDestination = "push https://example.com/urls";

  std::unique_ptr<Record> opened(std::optional<std::string> content_rule = std::nullopt,
                                 std::string destination = kDestination) {
    return open_record({.path = location_,
                        .destination = std::move(destination),
                        .content_rule = std::move(content_rule)});
  }

  static std::vector<std::string> waiting(Record& record) {
    std::vector<std::string> links;
    record.for_each_waiting([&](std::string_view link) { links.emplace_back(link); });
    return links;
  }

  // Each link's last event and its detail, as history gives them.
  std::map<std::string, std::string> last_events() {
    std::map<std::string, std::string> events;
    const std::unique_ptr<Record> asked = open_record({.path = location_, .destination = ""});
    asked->for_each_event(0, "", [&](const LinkEvent& event) {
      events[event.url] = event.event + " " + event.detail;
    });
    return events;
  }

  test::TemporaryDirectory folder_;
  std::string location_ = folder_.file("record.db");
};

// What only an SQLite file has: its own earlier formats.
class SqliteRecordTest : public RecordTest {};

INSTANTIATE_TEST_SUITE_P(Backends, RecordTest, testing::Values(Backend::kFile, Backend::kServer),
                         [](const auto& info) {
                           return info.param == Backend::kFile ? "File" : "Server";
                         });
INSTANTIATE_TEST_SUITE_P(Backends, SqliteRecordTest, testing::Values(Backend::kFile));

std::vector<SourceLink> links(std::initializer_list<const char*> urls,
                              std::optional<std::uint64_t> hash = std::nullopt) {
  std::vector<SourceLink> taken;
  for (const char* url : urls)
    taken.push_back({url, std::nullopt, hash});
  return taken;
}

// A link with what a server's array syntax quotes: it goes in and is answered as it is.
constexpr const char* kOdd = R"(https://a/2?q="x",{y}\z NULL)";

TEST_P(RecordTest, AnAnswerLeavesEachLinkAsItsOutcomeSays) {
  {
    const std::unique_ptr<Record> record = opened();
    EXPECT_EQ(record->take_in(links({"https://a/1", kOdd, "https://a/3"}), false), 0u);
    record->commit_intake();
    EXPECT_EQ(waiting(*record), (std::vector<std::string>{"https://a/1", kOdd, "https://a/3"}));
    const std::vector<std::string_view> sent = {"https://a/1", kOdd, "https://a/3"};
    const std::vector<LinkOutcome> outcomes = {LinkOutcome::accepted(),
                                               LinkOutcome::refused("not valid"),
                                               LinkOutcome::deferred("quota spent", true)};
    record->record_answer({.sent = sent, .words = "200 OK", .outcomes = outcomes, .quota_day = 0});
    EXPECT_EQ(waiting(*record), std::vector<std::string>{"https://a/3"});
  }
  EXPECT_EQ(last_events(),
            (std::map<std::string, std::string>{{"https://a/1", "accepted 200 OK"},
                                                {kOdd, "refused not valid"},
                                                {"https://a/3", "deferred quota spent"}}));
  // A later intake sends again what waits, not what was accepted or refused; `again` sends all,
  // after what waited already.
  const std::unique_ptr<Record> later = opened();
  EXPECT_EQ(later->take_in(links({"https://a/1", kOdd, "https://a/3"}), false), 1u);
  later->commit_intake();
  EXPECT_EQ(later->waiting_count(), 1u);
  later->take_in(links({"https://a/1", kOdd}), true);
  later->commit_intake();
  EXPECT_EQ(waiting(*later), (std::vector<std::string>{"https://a/3", "https://a/1", kOdd}));
}

TEST_P(RecordTest, AnAnswerThatSaysNothingOfItsLinksLeavesThemWaiting) {
  const std::unique_ptr<Record> record = opened();
  record->take_in(links({"https://a/1", "https://a/2"}), false);
  record->commit_intake();
  const std::vector<std::string_view> sent = {"https://a/1", "https://a/2"};
  record->record_answer({.sent = sent, .words = "200 OK", .outcomes = {}, .quota_day = 100});
  EXPECT_EQ(record->waiting_count(), 2u);
  EXPECT_EQ(record->quota_on(100).used, 2);  // it may have taken them all
}

// Removals a site announces wait for the engine where it may have the page, and only there; an
// answer that defers one leaves it waiting; a source that has the page again takes it back.
TEST_P(RecordTest, AnnouncedRemovalsWaitUntilTheEngineTakesThem) {
  const std::unique_ptr<Record> record = opened();
  record->take_in(links({"https://a/accepted", "https://a/never-sent", "https://a/deferred"}),
                  false);
  record->commit_intake();
  const std::vector<std::string_view> first = {"https://a/accepted", "https://a/deferred"};
  const std::vector<LinkOutcome> both = {LinkOutcome::accepted(), LinkOutcome::accepted()};
  record->record_answer({.sent = first, .words = "200 OK", .outcomes = both});
  const std::vector<std::string_view> removed = {"https://a/accepted", "https://a/never-sent",
                                                 "https://a/unknown", "https://a/deferred"};
  record->take_removals(removed);
  record->take_removals(removed);  // posted twice: one announcement
  EXPECT_EQ(record->waiting_count(), 0u);
  EXPECT_EQ(
      record->removals_waiting(),
      (std::vector<std::string>{"https://a/accepted", "https://a/unknown", "https://a/deferred"}));
  EXPECT_EQ(record->counts(0).front().removals_waiting, 3);
  const std::vector<std::string_view> announced = {"https://a/accepted", "https://a/unknown",
                                                   "https://a/deferred"};
  const std::vector<LinkOutcome> outcomes = {LinkOutcome::accepted(),
                                             LinkOutcome::refused("not of the site"),
                                             LinkOutcome::deferred("429", true)};
  record->record_answer(
      {.sent = announced, .words = "200 OK", .outcomes = outcomes, .removals = true});
  EXPECT_EQ(record->removals_waiting(), std::vector<std::string>{"https://a/deferred"});
  record->take_in(links({"https://a/deferred", "https://a/accepted", "https://a/unknown"}), false);
  record->commit_intake();
  EXPECT_EQ(record->removals_waiting(), std::vector<std::string>{});
  EXPECT_EQ(record->waiting_count(), 3u);
}

TEST_P(RecordTest, ContentChangesSendAPageAgainButANewRuleIsABaseline) {
  const struct {
    std::optional<std::string> rule;
    std::uint64_t hash;
    std::size_t waiting;
  } runs[] = {
      {"", 1, 1},       // new: it waits
      {"", 1, 0},       // accepted, unchanged
      {"", 2, 1},       // changed content: again
      {"stamp", 3, 0},  // another rule: a baseline, not a change
      {"stamp", 4, 1},  // under the same rule, a change again
  };
  for (const auto& run : runs) {
    const std::unique_ptr<Record> record = opened(run.rule);
    record->take_in(links({"https://a/page"}, run.hash), false);
    record->commit_intake();
    EXPECT_EQ(record->waiting_count(), run.waiting) << run.hash;
    const std::vector<std::string_view> sent = {"https://a/page"};
    const std::vector<LinkOutcome> accepted = {LinkOutcome::accepted()};
    if (run.waiting > 0)
      record->record_answer({.sent = sent, .words = "200 OK", .outcomes = accepted});
  }
}

TEST_P(RecordTest, TheLastToldQuotaIsKeptForTheDaysAfter) {
  const std::unique_ptr<Record> record = opened();
  EXPECT_FALSE(record->told_quota_before(1000));
  record->record_quota(100, 40);
  record->record_quota(200, 60);
  const std::optional<QuotaDay> told = record->told_quota_before(300);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->day, 200);
  EXPECT_EQ(told->left, 60);
  EXPECT_EQ(record->told_quota_before(200)->day, 100);
}

// Inspections: what is due, however many a day allows (an engine without a limit included), and
// what they found, counted on the engine's day; kept with commits that do not wait for the disk.
TEST_P(RecordTest, InspectionsTakeWhatIsDueAndKeepWhatTheyFound) {
  const std::unique_ptr<Record> record = opened();
  record->take_in(links({"https://a/1", "https://a/2", "https://a/3"}), false);
  record->commit_intake();
  const std::vector<std::string_view> sent = {"https://a/1", "https://a/2", "https://a/3"};
  const std::vector<LinkOutcome> accepted(3, LinkOutcome::accepted());
  record->record_answer({.sent = sent, .words = "200 OK", .outcomes = accepted, .quota_day = 0});
  const InspectionDue due{.accepted_before = std::time(nullptr) + 10, .not_indexed_before = 0};
  EXPECT_EQ(record->links_to_inspect(due, std::numeric_limits<std::size_t>::max()).size(), 3u);
  EXPECT_EQ(record->links_to_inspect(due, 2).size(), 2u);
  const InspectedLink found[] = {{"https://a/1", {true, "Indexed", std::nullopt, "{}"}},
                                 {"https://a/2", {false, "Crawled", std::nullopt, "{}"}}};
  record->record_inspections(found, 500);
  EXPECT_EQ(record->inspections_on(500), 2);
  EXPECT_EQ(record->inspections_on(501), 0);
  EXPECT_EQ(record->links_to_inspect(due, 10), std::vector<std::string>{"https://a/3"});
  const std::optional<LinkCounts::Index> index = record->index_counts();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->indexed, 1);
  EXPECT_EQ(index->not_indexed, 1);
  EXPECT_EQ(index->not_inspected, 1);
  std::vector<std::string> not_indexed;
  record->for_each_not_indexed("", [&](const NotIndexedLink& link) {
    not_indexed.push_back(link.url + " " + link.coverage);
  });
  EXPECT_EQ(not_indexed, std::vector<std::string>{"https://a/2 Crawled"});
  std::vector<bool> indexed;
  record->for_each_index_times(
      [&](const IndexTimes& times) { indexed.push_back(times.first_indexed.has_value()); });
  EXPECT_EQ(std::count(indexed.begin(), indexed.end(), true), 1);
  EXPECT_EQ(indexed.size(), 3u);

  // The one not indexed is pushed again, at most once; a removal the engine took and an
  // inspection still found indexed is given once; what waits can be taken as told.
  EXPECT_EQ(record->queue_not_indexed(std::time(nullptr) + 10, 1), 1u);
  record->commit_intake();
  EXPECT_EQ(waiting(*record), std::vector<std::string>{"https://a/2"});
  const std::string_view removed[] = {"https://a/1"};
  record->take_removals(removed);
  EXPECT_EQ(record->removals_waiting(), std::vector<std::string>{"https://a/1"});
  const LinkOutcome taken[] = {LinkOutcome::accepted()};
  record->record_answer({.sent = removed, .words = "200", .outcomes = taken, .removals = true});
  const InspectedLink still[] = {{"https://a/1", {true, "Indexed", std::nullopt, "{}"}}};
  record->record_inspections(still, 500);
  EXPECT_EQ(record->removed_still_indexed(), std::vector<std::string>{"https://a/1"});
  EXPECT_EQ(record->removed_still_indexed(), std::vector<std::string>{});
  EXPECT_EQ(record->accept_waiting("told by its sitemap"), 1u);
  EXPECT_EQ(record->waiting_count(), 0u);
}

// A link with a NUL byte, which a server cannot hold and a file would, is refused in words, and
// nothing of the call is kept.
TEST_P(RecordTest, ALinkNoBackendHoldsAlikeIsRefusedInWords) {
  const std::unique_ptr<Record> record = opened();
  const std::string nul("https://a/nul\0x", 15);
  const SourceLink given[] = {{"https://a/1", std::nullopt, std::nullopt},
                              {nul, std::nullopt, std::nullopt}};
  try {
    record->take_in(given, false);
    ADD_FAILURE() << "a NUL byte taken in";
  } catch (const RecordError& error) {
    EXPECT_NE(std::string(error.what()).find("含有 NUL 字符，记录存不下：https://a/nul\\0x"),
              std::string::npos)
        << error.what();
  }
  record->commit_intake();
  EXPECT_EQ(record->waiting_count(), 0u);
  record->take_in(links({"https://a/1"}), false);
  record->commit_intake();
  EXPECT_EQ(record->waiting_count(), 1u);
}

// A run keeps its site, machine, setbacks and end; the counts and history read them back. The
// links a run's sources no longer hold are found gone, and kept as removed without a word.
TEST_P(RecordTest, RunsCountsAndGoneLinksAreKeptAndTold) {
  {
    const std::unique_ptr<Record> record = open_record(
        {.path = location_, .destination = kDestination, .site = "a", .site_name = "博客"});
    record->take_in(links({"https://a/1", "https://a/2", "https://a/3"}), false);
    record->commit_intake();
    const std::vector<std::string_view> sent = {"https://a/1", "https://a/2", "https://a/3"};
    const std::vector<LinkOutcome> accepted(3, LinkOutcome::accepted());
    record->record_answer({.sent = sent, .words = "200 OK", .outcomes = accepted, .quota_day = 7});
    record->record_setback("503：5 秒后再试");
    record->record_run_end({.exit_code = 0, .counts = {.sent = 3, .accepted = 3}});
  }
  {
    const std::unique_ptr<Record> record = open_record(
        {.path = location_, .destination = kDestination, .finds_gone = true, .site = "a"});
    record->take_in(links({"https://a/1"}), false);
    record->commit_intake();
    const GoneLinks gone = record->gone_links();
    EXPECT_EQ(gone.links, (std::vector<std::string>{"https://a/2", "https://a/3"}));
    EXPECT_EQ(gone.known, 3u);
    const std::string_view removed[] = {"https://a/2"};
    record->record_removed(removed);
    record->record_run_end({.exit_code = 1, .counts = {}});
  }
  std::vector<RunEntry> runs;
  const std::unique_ptr<Record> asked = open_record({.path = location_, .destination = ""});
  asked->for_each_run(0, "a", [&](const RunEntry& run) { runs.push_back(run); });
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].site_name, "博客");
  EXPECT_EQ(runs[0].host, platform::machine_name());
  ASSERT_EQ(runs[0].setbacks.size(), 1u);
  EXPECT_EQ(runs[0].setbacks[0].words, "503：5 秒后再试");
  EXPECT_EQ(runs[0].counts->accepted, 3);
  EXPECT_EQ(runs[1].exit_code, 1);
  const std::vector<LinkCounts> counts = asked->counts(std::time(nullptr));
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].accepted, 2) << "one of three kept as removed";
  EXPECT_EQ(counts[0].last_exit_code, 1);
  EXPECT_EQ(last_events()["https://a/3"], "accepted 200 OK");
}

// What became of a sitemap is kept whole, and replaced by what becomes of it next.
TEST_P(RecordTest, SitemapsAreKeptAsHandedOverAndTold) {
  const std::unique_ptr<Record> record = opened();
  const KeptSitemap handed{.address = "https://a/sitemap.xml",
                           .digest = 42,
                           .submitted = 1000,
                           .state = std::nullopt,
                           .read_at = std::nullopt};
  record->record_sitemap(handed);
  EXPECT_EQ(record->sitemaps(), std::vector<KeptSitemap>{handed});
  KeptSitemap told = handed;
  told.state = SitemapState{.last_downloaded = 1200, .errors = 2, .status = "Success"};
  told.read_at = 1300;
  record->record_sitemap(told);
  EXPECT_EQ(record->sitemaps(), std::vector<KeptSitemap>{told});
}

// One sender a destination: a second is refused while the first holds it, takes it over once
// the first let its lease run out, and the first then learns so before its next request.
TEST_P(RecordTest, OneSenderHoldsADestinationUntilItsLeaseRunsOut) {
  // Expiry is told in whole seconds: a lease of 3 lasts more than 2.
  const RecordOpening sender{.path = location_, .destination = kDestination, .lease_seconds = 3};
  const std::unique_ptr<Record> first = open_record(sender);
  EXPECT_THROW(open_record(sender), RecordBusy);
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  const std::unique_ptr<Record> second = open_record(sender);
  EXPECT_THROW(first->confirm_lease(), RecordBusy);
  second->confirm_lease();
}

// A record of the last format: its runs keep their outcome, without figures; new runs keep what
// they sent and the setbacks they met.
TEST_P(SqliteRecordTest, RunsKeepWhatTheyCameToAndRecordsBeforeThemAreUpgraded) {
  ASSERT_TRUE(test::run_command({"sqlite3", folder_.file("record.db"), R"sql(
    CREATE TABLE destinations(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
    CREATE TABLE sites(id INTEGER PRIMARY KEY, host TEXT NOT NULL UNIQUE);
    CREATE TABLE answers(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, words TEXT NOT NULL);
    CREATE TABLE links(destination INTEGER NOT NULL, url TEXT NOT NULL, site INTEGER NOT NULL,
      state INTEGER NOT NULL, queued INTEGER, first_seen INTEGER NOT NULL, last_sent INTEGER,
      accepted_at INTEGER, lastmod INTEGER, attempts INTEGER NOT NULL DEFAULT 0, answer INTEGER,
      content_hash INTEGER, PRIMARY KEY (destination, url)) WITHOUT ROWID;
    CREATE TABLE runs(id INTEGER PRIMARY KEY, destination INTEGER NOT NULL,
      started INTEGER NOT NULL, ended INTEGER, exit_code INTEGER);
    CREATE TABLE quotas(destination INTEGER NOT NULL, day INTEGER NOT NULL,
      used INTEGER NOT NULL DEFAULT 0, quota_left INTEGER, PRIMARY KEY (destination, day))
      WITHOUT ROWID;
    INSERT INTO destinations VALUES(1, 'push https://example.com/urls');
    INSERT INTO runs VALUES(1, 1, 1000, 1010, 1);
    PRAGMA application_id = 1280000850; PRAGMA user_version = 3;)sql"}));
  {
    const std::unique_ptr<Record> record =
        open_record({.path = folder_.file("record.db"),
                     .destination = "push https://example.com/urls",
                     .site = "a",
                     .site_name = "博客"});
    record->take_in(links({"https://a/1"}), false);
    record->commit_intake();
    record->record_setback("429 Too Many Requests：30 秒后再试");
    record->record_run_end(
        {.exit_code = 0, .counts = {.sent = 1, .accepted = 1, .refused = 0, .waiting = 0}});
  }
  std::vector<RunEntry> runs;
  opened()->for_each_run(0, "", [&](const RunEntry& run) { runs.push_back(run); });
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].exit_code, 1);
  EXPECT_FALSE(runs[0].counts);
  EXPECT_EQ(runs[0].site, "");
  EXPECT_EQ(runs[1].exit_code, 0);
  ASSERT_TRUE(runs[1].counts);
  EXPECT_EQ(runs[1].counts->accepted, 1);
  EXPECT_EQ(runs[1].site, "a");
  EXPECT_EQ(runs[1].site_name, "博客");
  ASSERT_EQ(runs[1].setbacks.size(), 1u);
  EXPECT_EQ(runs[1].setbacks[0].words, "429 Too Many Requests：30 秒后再试");
  EXPECT_EQ(last_events()[""], "setback 429 Too Many Requests：30 秒后再试");
}

// A record opened and closed in a process leaves the file's database locks alone: while another
// connection of the process is open, no other process takes itself for the file's last user and
// folds the journal away under it.
TEST_P(SqliteRecordTest, ClosingARecordLeavesTheOthersOfItsProcessLocked) {
  opened();
  Database beside(location_, Database::Access::kReadWrite);
  beside.execute("UPDATE destinations SET name = name");
  open_record({.path = location_, .destination = "push https://a/urls", .sends = false});
  ASSERT_TRUE(test::run_command({"sqlite3", location_, "SELECT count(*) FROM links"}));
  EXPECT_TRUE(std::filesystem::exists(location_ + "-wal"))
      << "another process took the journal from under an open connection";
}

// A record moved to a server and back keeps every link's state, and the server numbers the rows
// that come after the copied ones on from them; a record that holds anything is not moved into.
TEST(RecordMigrationTest, MovesARecordWholeToAServerAndBack) {
  test::PostgresServer* server = test::PostgresServer::shared();
  if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  const test::TemporaryDirectory folder;
  const std::string file = folder.file("record.db");
  const std::string uri = server->new_database();
  const std::string destination = "push https://example.com/urls";
  const auto opened = [&](const std::string& location) {
    return open_record({.path = location, .destination = destination});
  };
  {
    const std::unique_ptr<Record> record = opened(file);
    record->take_in(links({"https://a/1", "https://a/2"}), false);
    record->commit_intake();
    const std::vector<std::string_view> sent = {"https://a/1"};
    const std::vector<LinkOutcome> accepted = {LinkOutcome::accepted()};
    record->record_answer({.sent = sent, .words = "200 OK", .outcomes = accepted});
  }
  const Migration there = migrate_record(file, uri);
  EXPECT_EQ(there.links, 2);
  EXPECT_EQ(there.tally, (LinkTally{{{destination, 0}, 1}, {{destination, 1}, 1}}));
  {
    const std::unique_ptr<Record> record = opened(uri);
    record->take_in(links({"https://a/3"}), false);
    record->commit_intake();  // a run and a site numbered after the copied ones
    EXPECT_EQ(record->waiting_count(), 2u);
  }
  const Migration back = migrate_record(uri, folder.file("back.db"));
  EXPECT_EQ(back.tally, (LinkTally{{{destination, 0}, 2}, {{destination, 1}, 1}}));
  EXPECT_EQ(back.runs, 2);
  EXPECT_THROW(migrate_record(file, uri), RecordError);
}

// A server restarted under an open record, as a crash would stop it: the next answer connects
// again and is kept, and the lease held before holds still.
TEST(ServerRecordTest, AnAnswerAfterTheServerRestartedIsKept) {
  test::PostgresServer* server = test::PostgresServer::shared();
  if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  const RecordOpening opening{.path = server->new_database(),
                              .destination = "push https://example.com/urls"};
  const std::unique_ptr<Record> record = open_record(opening);
  record->take_in(links({"https://a/1", "https://a/2"}), false);
  record->commit_intake();
  server->restart();
  const std::vector<std::string_view> sent = {"https://a/1"};
  const std::vector<LinkOutcome> accepted = {LinkOutcome::accepted()};
  record->record_answer({.sent = sent, .words = "200 OK", .outcomes = accepted});
  EXPECT_EQ(record->waiting_count(), 1u);
  EXPECT_THROW(open_record(opening), RecordBusy);
}

// An engine's words in another encoding than UTF-8 are kept, their malformed bytes as U+FFFD,
// and the answer with them.
TEST(ServerRecordTest, WordsThatAreNoUtf8AreKept) {
  test::PostgresServer* server = test::PostgresServer::shared();
  if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  const std::string uri = server->new_database();
  const std::unique_ptr<Record> record =
      open_record({.path = uri, .destination = "push https://example.com/urls"});
  record->take_in(links({"https://a/1"}), false);
  record->commit_intake();
  const std::vector<std::string_view> sent = {"https://a/1"};
  const std::vector<LinkOutcome> refused = {LinkOutcome::refused("不合法\xFF")};
  record->record_answer({.sent = sent, .words = "200 OK", .outcomes = refused});
  std::string detail;
  open_record({.path = uri, .destination = ""})->for_each_event(0, "", [&](const LinkEvent& event) {
    if (event.event == "refused") detail = event.detail;
  });
  EXPECT_EQ(detail, "不合法\uFFFD");
}

// Statements held to go with the next that waits: the first failure among them is thrown by
// whatever comes next, nothing of their transaction stays, and the connection serves on.
TEST(ServerRecordTest, AHeldStatementsFailureComesWithWhatFollowsIt) {
  test::PostgresServer* server = test::PostgresServer::shared();
  if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  Database db = open_postgres(server->new_database());
  db.execute("CREATE TABLE numbers(n BIGINT PRIMARY KEY)");
  constexpr const char* kInsert = "INSERT INTO numbers VALUES(?)";
  // What follows: a commit, a statement that waits, several statements, or nothing at all (the
  // transaction given up, its statements still held).
  const std::function<void(Database&, Transaction&)> followers[] = {
      [](Database&, Transaction& transaction) { transaction.commit(); },
      [](Database& db, Transaction&) { db.single_integer("SELECT count(*) FROM numbers"); },
      [](Database& db, Transaction&) { db.execute("SELECT 1; SELECT 2"); },
      [](Database&, Transaction&) {},
  };
  std::vector<std::string> failures;
  for (const auto& follow : followers) {
    Transaction transaction(db);
    db.prepare("INSERT INTO numbers VALUES(1)").send();
    db.prepare("INSERT INTO numbers VALUES(1)").send();
    db.prepare_kept(kInsert)->bind(2).send();  // its parsing skipped with the failure
    try {
      follow(db, transaction);
    } catch (const DatabaseError& error) {
      EXPECT_FALSE(error.connection_lost());
      failures.emplace_back(error.what());
    }
  }
  ASSERT_EQ(failures.size(), 3u);
  for (const std::string& failure : failures)
    EXPECT_NE(failure.find("duplicate key"), std::string::npos) << failure;
  EXPECT_EQ(db.single_integer("SELECT count(*) FROM numbers"), 0);
  {
    Transaction transaction(db);
    db.prepare_kept(kInsert)->bind(3).send();
    transaction.commit();
  }
  EXPECT_EQ(db.single_integer("SELECT count(*) FROM numbers"), 1);
  // Held across a server's crash: lost with the connection, as the record's retry needs to know.
  Transaction transaction(db);
  db.prepare_kept(kInsert)->bind(4).send();
  server->restart();
  try {
    transaction.commit();
    ADD_FAILURE() << "a commit on a lost connection";
  } catch (const DatabaseError& error) {
    EXPECT_TRUE(error.connection_lost()) << error.what();
  }
}

// A connection a record is done with serves the next one opened on the server, unless it was
// left in a transaction or the server went away meanwhile.
TEST(ServerRecordTest, TheNextRecordTakesOverAConnectionLeftIdle) {
  test::PostgresServer* server = test::PostgresServer::shared();
  if (server == nullptr) GTEST_SKIP() << "PostgreSQL is not installed";
  const std::string uri = server->new_database();
  const auto backend = [&](bool left_in_transaction) {
    Database db = open_postgres(uri);
    if (left_in_transaction) db.execute("BEGIN");
    return db.single_integer("SELECT pg_backend_pid()");
  };
  const std::int64_t first = backend(false);
  EXPECT_EQ(backend(true), first);
  const std::int64_t second = backend(false);
  EXPECT_NE(second, first);
  server->restart();
  EXPECT_NE(backend(false), second);
}

TEST(ServerRecordTest, MessagesNameTheServerWithoutItsPassword) {
  const struct {
    const char* uri;
    const char* shown;
  } cases[] = {
      {"postgresql://pusher:s3cret@db.example:5432/links",
       "postgresql://pusher@db.example:5432/links"},
      {"postgresql://pusher@db/links?password=s3cret&sslmode=require",
       "postgresql://pusher@db/links?sslmode=require"},
      {"postgresql:///links?host=/run/postgresql&password=x",
       "postgresql:///links?host=/run/postgresql"},
      {"postgresql://db", "postgresql://db"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(without_password(c.uri), c.shown) << c.uri;
}

}  // namespace
}  // namespace lc::push
