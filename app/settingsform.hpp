// The 설정 window: the program's choices that every surface follows, kept in daon.ini by the
// service the moment they change.
#pragma once

#include <QWidget>

#include "files/skychoice.hpp"

class QComboBox;

namespace daon {

class TFrmSettings : public QWidget {
  Q_OBJECT
public:
  explicit TFrmSettings(SkyChoice &choice, QWidget *parent = nullptr);

  // "대운 시작": when a decade starts, in the order of LuckStartRule.
  QComboBox *luckStartBox() const { return luckStart_; }

private:
  void showChoice(const ReadingOptions &readings);

  SkyChoice &choice_;
  QComboBox *luckStart_ = nullptr;
};

// The choice as the window names it, in the order of LuckStartRule.
inline constexpr const char *kLuckStartLabel = "대운 시작";
inline constexpr const char *kLuckStartNames[2] = {"대운수 기준(기본)", "정확한 대운 시작일"};

} // namespace daon
