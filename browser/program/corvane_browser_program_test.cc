// Runs the built corvane-browser (path in CORVANE_BROWSER_PROGRAM, else
// beside this test) headless against pages of a loopback server, with a
// settings file and hives in a temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/testing/http_server/http_server.h"

// Declared so that `Spawn` can copy this test's own environment into the child's.
extern char** environ;

namespace corvane {
namespace {

namespace fs = std::filesystem;

// `SetUp` skips every test when Chromium is not executable at this path, instead of failing it.
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or cannot be read gives an empty string, so `Finish` gets empty output
  // rather than an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) {
  // Truncates the file. The profile tests use this to rewrite the settings file with one line
  // appended to what `ReadFile` returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ProgramPath() {
  // The environment variable wins. Otherwise the program is looked for in the folder of the
  // running test binary, found through /proc/self/exe.
  if (const char* path = std::getenv("CORVANE_BROWSER_PROGRAM")) return path;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "corvane-browser")
      .string();
}

// Replaces every "{base}" with the server's address and "{dir}" with the
// test's folder.
std::string Fill(std::string text, const std::string& base,
                 const std::string& dir) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{base}", base}, {"{dir}", dir}}) {
    // The search resumes after the inserted value, so a value that itself contains the key is not
    // replaced again. With dir "/tmp/x", "{dir}/shot.png" becomes "/tmp/x/shot.png". "{base}" is
    // replaced before "{dir}".
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// A form whose button records whether its click was trusted, and a spinner
// that goes away shortly after the click.
constexpr char kFormPage[] = R"(<!doctype html>
<meta charset="utf-8"><title>Form 가</title>
<div id="spinner">...</div>
<button id="go" style="margin-top:1500px;width:80px;height:30px">Go</button>
<script>
document.getElementById('go').addEventListener('click', e => {
  const done = document.createElement('p');
  done.id = 'done';
  done.textContent = 'clicked ' + e.isTrusted;
  document.body.appendChild(done);
  setTimeout(() => document.getElementById('spinner').remove(), 20);
});
</script>)";

// Elements a person could not click yet or at all: one placed a moment
// after it is inserted (off the view until then), one under a cover, one
// hidden.
constexpr char kClickPage[] = R"(<!doctype html>
<meta charset="utf-8"><title>Clicks</title>
<button id="covered" style="position:absolute;left:10px;top:10px;width:80px;
height:30px">Covered</button>
<div id="cover" style="position:absolute;left:0;top:0;width:200px;
height:100px"></div>
<button id="hidden" style="visibility:hidden">Hidden</button>
<script>
const late = document.createElement('button');
late.id = 'late';
late.textContent = 'Late';
late.style = 'position:absolute;left:-500px;top:200px;width:80px;height:30px';
late.addEventListener('click', e => {
  const done = document.createElement('p');
  done.id = 'late-done';
  done.textContent = 'clicked ' + e.isTrusted;
  document.body.appendChild(done);
});
document.body.appendChild(late);
setTimeout(() => { late.style.left = '300px'; }, 150);
</script>)";

struct Result {
  // Stays -1 when the spawn failed or the program did not exit normally, for example when it was
  // killed by a signal.
  int exit_code = -1;
  std::string out;
  std::string err;
};

class CorvaneBrowserProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first, so a skipped test never starts using the server or makes a folder.
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromium;
    }
    ASSERT_TRUE(server_.ok());
    ServerResponse page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = kFormPage;
    server_.Serve("/form.html", page);
    page.body = kClickPage;
    server_.Serve("/click.html", page);
    // `mkdtemp` overwrites the XXXXXX in place, so afterwards `pattern` holds the created folder's
    // path.
    std::string pattern = fs::temp_directory_path() / "corvane-browser-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings_ = dir_ + "/settings.ini";
    machine_hive_ = dir_ + "/hives/machine.db";
    // `[browser]` is the last section, so a line appended to this file later, such as "profile =
    // ...", lands in it. The `host_map` maps demo.example to this server's loopback port for the
    // host_map case.
    WriteFile(settings_, "[paths]\nuser_hive = " + dir_ +
                             "/hives/user.db\nmachine_hive = " + machine_hive_ +
                             "\n[browser]\npath = " + kChromium +
                             "\nheadless = true\nhost_map = MAP demo.example "
                             "127.0.0.1:" +
                             std::to_string(server_.port()) + "\n");
    // Checked after the folder exists, so `TearDown` still removes the folder when this assertion
    // fails.
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  }
  void TearDown() override {
    // `dir_` is empty when `SetUp` stopped before `mkdtemp`, and then there is nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A started program: its id and where its output goes.
  struct Running {
    // -1 marks a failed spawn, which `Finish` turns into a `Result` with exit code -1 and empty
    // output.
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
  };

  Result Run(const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    // Blocks until the program ends, so it suits step lists. A person's run, which waits for a
    // signal, must use `Spawn` and `Finish` instead.
    return Finish(Spawn(args, env));
  }

  // Starts the program with `args` and `env` added to this environment;
  // `name` keeps the output of programs running at once apart.
  Running Spawn(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {},
                const std::string& name = "run") {
    Running running;
    running.out_path = dir_ + "/" + name + ".stdout";
    running.err_path = dir_ + "/" + name + ".stderr";
    const std::string& out_path = running.out_path;
    const std::string& err_path = running.err_path;
    std::string program = ProgramPath();
    std::vector<std::string> copies = {program};
    for (const std::string& arg : args) {
      // Placeholders are filled in the arguments only, not in `env`.
      copies.push_back(Fill(arg, server_.BaseUrl(), dir_));
    }
    std::vector<char*> argv;
    // `argv` points into `copies`, which is not resized afterwards, so the pointers stay valid
    // through `posix_spawn`.
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copies = {"CORVANE_SETTINGS=" + settings_};
    env_copies.insert(env_copies.end(), env.begin(), env.end());
    for (char** e = environ; *e; ++e) {
      // Any inherited CORVANE_SETTINGS is dropped, so the child sees only the one for this test's
      // settings file. The entries from `env` come before the inherited ones.
      if (std::string(*e).rfind("CORVANE_SETTINGS=", 0) != 0) {
        env_copies.push_back(*e);
      }
    }
    std::vector<char*> envp;
    for (std::string& e : env_copies) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin comes from /dev/null. Stdout and stderr go to files created fresh with mode 0600, and
    // `Finish` reads them back after the program ends.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // `posix_spawn` does not search PATH, so `program` must be a path. It returns an error number
    // rather than setting errno.
    const int spawned = posix_spawn(&running.pid, program.c_str(), &actions,
                                    nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) running.pid = -1;
    return running;
  }

  // Waits for the program's end.
  static Result Finish(const Running& running) {
    Result result;
    if (running.pid < 0) return result;
    int status = 0;
    // `waitpid` has no timeout, so a program that never ends blocks the test. Output is read back
    // even when there is no exit code.
    if (waitpid(running.pid, &status, 0) == running.pid && WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(running.out_path);
    result.err = ReadFile(running.err_path);
    return result;
  }

  LoopbackHttpServer server_;
  std::string dir_;
  std::string settings_;
  std::string machine_hive_;
};

// Each case starts its own program with fresh output files. The screenshot written by the first
// case is checked once, after all cases have run.
TEST_F(CorvaneBrowserProgramTest, StepListsGiveExitCodesAndOutput) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* out;
    // Only checked when non-empty. It must occur somewhere in the last stderr line, which must
    // also start with "corvane-browser: ".
    const char* err;  // a part of the one-line reason; "" for none
  } kCases[] = {
      {"every step kind",
       {"--open", "{base}/form.html", "--eval", "document.title", "--click",
        "#go", "--wait", "#done", "--eval",
        "document.getElementById('done').textContent", "--wait-gone",
        "#spinner", "--screenshot", "{dir}/shot.png"},
       0,
       "\"Form 가\"\n\"clicked true\"\n",
       ""},
      {"a URL on the command line and an awaited Promise",
       {"{base}/form.html", "--eval",
        "new Promise(r => setTimeout(() => r({path: location.pathname, "
        "n: [1, 2]}), 5))",
        "--eval", "undefined"},
       0,
       "{\"n\":[1,2],\"path\":\"/form.html\"}\nnull\n",
       ""},
      {"host_map from the settings",
       {"--open", "http://demo.example/form.html", "--eval", "location.host"},
       0,
       "\"demo.example\"\n",
       ""},
      {"a wait that runs out",
       {"--open", "{base}/form.html", "--timeout", "1", "--wait", "#never"},
       1,
       "",
       "--wait #never: no element matches #never"},
      {"a thrown error stops the steps after the output before it",
       {"--open", "{base}/form.html", "--eval", "1 + 1", "--eval",
        "(() => { throw new Error('nope') })()", "--eval", "3"},
       1,
       "2\n",
       "Error: nope"},
      {"a page that cannot load",
       {"--open", "http://127.0.0.1:1/", "--eval", "1"},
       1,
       "",
       "--open http://127.0.0.1:1/: cannot open"},
      {"a bad option", {"--frobnicate"}, 1, "", "unknown option --frobnicate"},
      // No add-on opened a window; the tab itself never counts as one.
      {"a window that never comes",
       {"--open", "{base}/form.html", "--eval", "1", "--timeout", "1",
        "--window", "form.html", "--eval", "2"},
       1,
       "1\n",
       "--window form.html: no window shows a page whose address contains "
       "form.html"},
      {"a click waits until its element has settled where it is shown",
       {"--open", "{base}/click.html", "--click", "#late", "--wait",
        "#late-done", "--eval",
        "document.getElementById('late-done')"
        ".textContent"},
       0,
       "\"clicked true\"\n",
       ""},
      {"a click on a covered element says what the point hits",
       {"--open", "{base}/click.html", "--timeout", "1", "--click", "#covered"},
       1,
       "",
       "--click #covered: click #covered: the point (50, 25) hits "
       "div#cover, not the element"},
      {"a click on a hidden element",
       {"--open", "{base}/click.html", "--timeout", "1", "--click", "#hidden"},
       1,
       "",
       "the element is not visible"},
      {"--tab after --window runs in the tab again",
       {"--open", "{base}/form.html", "--tab", "--eval", "location.pathname"},
       0,
       "\"/form.html\"\n",
       ""},
  };
  for (const auto& c : kCases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
    if (*c.err) {
      // The reason is the last line; warnings may come before it.
      ASSERT_GE(result.err.size(), 2u) << c.name;
      const size_t start = result.err.rfind('\n', result.err.size() - 2);
      const std::string last =
          result.err.substr(start == std::string::npos ? 0 : start + 1);
      // `rfind` at position 0 returning 0 means the line starts with the prefix.
      EXPECT_EQ(last.rfind("corvane-browser: ", 0), 0u) << c.name << "\n"
                                                        << last;
      EXPECT_NE(last.find(c.err), std::string::npos) << c.name << "\n"
                                                     << result.err;
    }
  }
  const std::string png = ReadFile(dir_ + "/shot.png");
  ASSERT_GT(png.size(), 8u);
  // The eight-byte PNG signature shows the file is a PNG, not just non-empty.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(CorvaneBrowserProgramTest, RecordsTheChromiumVersionInTheMachineHive) {
  const Result result = Run({"--eval", "navigator.userAgent"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Opened after the program has exited, on the same two hive paths the settings file gave it.
  SqliteSettingsStore store(dir_ + "/hives/user.db", machine_hive_);
  RegKey key;
  ASSERT_EQ(store.OpenKey(RegRoot::kLocalMachine,
                          u"SOFTWARE\\Microsoft\\Internet Explorer",
                          KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  std::u16string version;
  ASSERT_EQ(ReadStringValue(key, u"svcVersion", 64, &version, nullptr),
            ERROR_SUCCESS);
  // The user agent names the same major version ("Chrome/156.0.0.0").
  const std::string text(version.begin(), version.end());
  const size_t dot = text.find('.');
  ASSERT_NE(dot, std::string::npos) << text;
  ASSERT_GT(dot, 0u) << text;
  // The dot is kept in the prefix, so "156.0.7000.1" must appear as "Chrome/156." and a version 15
  // cannot match Chrome/156. A leading dot is rejected above, because the prefix would then name
  // no major version.
  EXPECT_NE(result.out.find("Chrome/" + text.substr(0, dot + 1)),
            std::string::npos)
      << text << " " << result.out;
}

// Answers `path` with `page` and hands the first request's Cookie header
// (or "(none)") to the returned future.
std::shared_future<std::string> CookieOfFirstRequest(LoopbackHttpServer& server,
                                                     const std::string& path,
                                                     const std::string& page,
                                                     const std::string& set) {
  // The promise and once flag are shared pointers, so the handler's copies keep them alive after
  // this returns. `call_once` stops a later request from setting the promise a second time, which
  // would throw.
  auto seen = std::make_shared<std::promise<std::string>>();
  auto once = std::make_shared<std::once_flag>();
  std::shared_future<std::string> cookie = seen->get_future().share();
  server.Handle(path, [seen, once, page, set](const ServerRequest& request) {
    std::string value = "(none)";
    for (const auto& [name, text] : request.headers) {
      // Header names are matched in either spelling. When several cookie headers come, the last
      // one wins, but only the first request's value is passed on.
      if (name == "cookie" || name == "Cookie") value = text;
    }
    std::call_once(*once, [&] { seen->set_value(value); });
    ServerResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    // With an empty `set`, no Set-Cookie header is sent.
    if (!set.empty()) response.headers.push_back({"Set-Cookie", set});
    response.body = page;
    return response;
  });
  return cookie;
}

TEST_F(CorvaneBrowserProgramTest, APersonsProfileLastsAndIsHeldByOneRun) {
  const std::string profile = dir_ + "/profile";
  // Appended to the `[browser]` section, so this run's profile is a lasting folder under the
  // test's folder.
  WriteFile(settings_, ReadFile(settings_) + "profile = " + profile + "\n");
  const auto first =
      CookieOfFirstRequest(server_, "/set.html", "<p>set</p>",
                           "visit=lasting; Max-Age=3600; Path=/");
  // A person's run (no steps): it ends on SIGTERM, as on a signal of the
  // desktop's session.
  Running run1 = Spawn({"{base}/set.html"}, {}, "run1");
  // The first request shows the browser is up and holds the profile. A fresh profile sends no
  // cookie.
  ASSERT_EQ(first.wait_for(std::chrono::seconds(60)),
            std::future_status::ready);
  EXPECT_EQ(first.get(), "(none)");
  // A second one on the same profile says so and ends.
  const Result second = Run({"{base}/form.html"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("the profile " + profile +
                            " is in use by another corvane-browser"),
            std::string::npos)
      << second.err;
  // Exactly one stderr line means the second run reported the held profile and ended, with no
  // warnings before it.
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1)
      << second.err;
  kill(run1.pid, SIGTERM);
  // A signal ends a person's run with exit code 0.
  EXPECT_EQ(Finish(run1).exit_code, 0);

  const auto again =
      CookieOfFirstRequest(server_, "/check.html", "<p>check</p>", "");
  Running run2 = Spawn({"{base}/check.html"}, {}, "run2");
  ASSERT_EQ(again.wait_for(std::chrono::seconds(60)),
            std::future_status::ready);
  kill(run2.pid, SIGTERM);
  EXPECT_EQ(Finish(run2).exit_code, 0);
  // The Max-Age cookie set during the first run is sent again by the second run on the same
  // profile.
  EXPECT_EQ(again.get(), "visit=lasting");
  EXPECT_TRUE(fs::exists(profile + "/Default"));
}

TEST_F(CorvaneBrowserProgramTest, ThrowawayProfilesAreGoneAfterTheRun) {
  const std::string profile = dir_ + "/profile";
  const std::string tmp = dir_ + "/tmp";
  fs::create_directories(tmp);
  WriteFile(settings_, ReadFile(settings_) + "profile = " + profile + "\n");
  // An automation run.
  const Result steps =
      Run({"--open", "{base}/form.html", "--eval", "1"}, {"TMPDIR=" + tmp});
  EXPECT_EQ(steps.exit_code, 0) << steps.err;
  // An automation run leaves nothing behind in `tmp` once it has ended.
  EXPECT_TRUE(fs::is_empty(tmp));
  // A person's run asked for a throwaway profile.
  const auto seen =
      CookieOfFirstRequest(server_, "/temp.html", "<p>temp</p>", "");
  Running run =
      Spawn({"--temp-profile", "{base}/temp.html"}, {"TMPDIR=" + tmp}, "temp");
  ASSERT_EQ(seen.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // While the temporary-profile run is up, its folder exists under `tmp`. After SIGTERM, it must
  // be gone, and the configured lasting profile must never have been created.
  EXPECT_FALSE(fs::is_empty(tmp));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(Finish(run).exit_code, 0);
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_FALSE(fs::exists(profile));
}

}  // namespace
}  // namespace corvane
