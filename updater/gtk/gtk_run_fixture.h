// Test fixture of whole update runs shown in the GTK window: the run
// fixture's loopback service, files and archives, with the dialog on the
// GTK window system and its GLib loop. Time is real, sped up by kTimeScale
// as `[updater] time_scale` does (the 20-second wait takes 0.4 s); tests
// wait for what the window shows, never for time.
#ifndef UPDATER_GTK_GTK_RUN_FIXTURE_H_
#define UPDATER_GTK_GTK_RUN_FIXTURE_H_

#include <memory>

#include "platform/gtk/glib_loop/glib_message_loop.h"
#include "platform/gtk/window_system/gtk_window_system.h"
#include "platform/testing/gui/gui_test_support.h"
#include "updater/gtk/gtk_keplo_view.h"
#include "updater/keplo_run_fixture.h"

namespace corvane {

class GtkRunTest : public KeploRunTest {
 protected:
  static constexpr double kTimeScale = 50;
  // How long a wait may take in real time before the test fails.
  static constexpr unsigned kWaitLimitSeconds = 60;

  void SetUp() override {
    if (!GuiAvailable()) GTEST_SKIP() << "no display";
    if (!HasProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    KeploRunTest::SetUp();
    set_up_ = true;
  }

  void TearDown() override {
    if (!set_up_) return;
    app_.reset();
    workers_.JoinAll();
    view_gtk_.reset();
    desktop_gtk_.reset();
    KeploRunTest::TearDown();
  }

  void StartGtk(LangId language) {
    desktop_gtk_ = std::make_unique<GtkWindowSystem>(loop_gtk_);
    desktop_gtk_->input_state().SetKeyboardLayoutLanguage(language);
    view_gtk_ = std::make_unique<GtkKeploView>(*desktop_gtk_);
    const KeploPlatform p =
        Platform(*desktop_gtk_, *view_gtk_, *network_, clock_gtk_);
    KeploConfig c;
    c.service_host = server_.BaseUrl();
    c.update_host = server_.BaseUrl();
    c.update_public_key = TestKeySet(0).update_public_key_b64;
    c.browser_process = browser_name_;
    app_ = std::make_unique<CKeploApp>(p, c);
    ASSERT_TRUE(app_->InitInstance());
    app_->set_on_destroyed([this] { ended_ = true; });
  }

  // Runs the dialog thread's loop until done(); false when the limit
  // passed first.
  bool WaitFor(const std::function<bool()>& done) {
    bool expired = false;
    guint watchdog = g_timeout_add_seconds(
        kWaitLimitSeconds,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired);
    loop_gtk_.RunUntil([&] { return done() || expired; });
    if (!expired) g_source_remove(watchdog);
    return done();
  }

  GtkKeploView& view() { return *view_gtk_; }
  bool Shown() { return gtk_widget_get_visible(view_gtk_->window()); }

  RealClock clock_gtk_{kTimeScale};
  GlibMessageLoop loop_gtk_{clock_gtk_};
  std::unique_ptr<GtkWindowSystem> desktop_gtk_;
  std::unique_ptr<GtkKeploView> view_gtk_;
  bool set_up_ = false;
};

}  // namespace corvane

#endif  // UPDATER_GTK_GTK_RUN_FIXTURE_H_
