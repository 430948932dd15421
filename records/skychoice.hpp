// The sky the program charts and draws the calendar under, chosen in the calendar window and kept
// with the settings (daon.ini); every surface reads it. It owns the precise sky, whose cache lives
// as long as the program.
#pragma once

#include <QObject>
#include <memory>

#include "calendar/precise_sky.hpp"

namespace daon {

class SkyChoice : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~SkyChoice() override;

  SkyKind kind() const { return kind_; }
  void setKind(SkyKind kind);
  const Sky &sky();

signals:
  void changed(SkyKind kind);

private:
  SkyKind kind_ = SkyKind::Mean;
  std::unique_ptr<PreciseSky> precise_;
};

// The choice as the calendar window names it.
inline constexpr const char *kSkyLabel = "절입 기준";
inline constexpr const char *kSkyNames[2] = {"평균(기본)", "천문(정밀)"};
// Settings key in daon.ini: "mean" or "precise".
inline constexpr const char *kSkySettingsKey = "Calendar/Sky";

} // namespace daon
