// KeploStatusLine: the update dialog's status line and progress bar, and
// the run's texts in its language; what the installation parts report on.
//
// Made by CKeploApp once the text language is chosen, before the
// installation parts and the dialog that use it. Used on the dialog
// thread only; the texts and the view outlive it.
#ifndef UPDATER_KEPLO_STATUS_LINE_H_
#define UPDATER_KEPLO_STATUS_LINE_H_

#include <cstdint>
#include <string>

#include "updater/install_view.h"
#include "updater/keplo_view.h"
#include "updater/text_table.h"

namespace corvane {

class KeploStatusLine : public InstallView {
 public:
  // text_base: the first text number of the run's language.
  KeploStatusLine(TextTable& texts, int text_base, KeploView& view)
      : texts_(texts), text_base_(text_base), view_(view) {}

  // InstallView.
  std::u16string Text(int n) override { return texts_[text_base_ + n]; }
  void SetStatusText(const std::u16string& text) override {
    view_.SetStatusText(text);
  }
  void SetStatus(const std::u16string& text, int position) override {
    view_.SetStatusText(text);
    SetProgress(position);
  }

  // Moves the progress bar alone.
  void SetProgress(int64_t position) {
    progress_ = position;
    view_.SetProgress(position);
  }
  // The progress bar's position as last set.
  int64_t progress() const { return progress_; }

 private:
  TextTable& texts_;
  const int text_base_;
  KeploView& view_;
  int64_t progress_ = 0;
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_STATUS_LINE_H_
