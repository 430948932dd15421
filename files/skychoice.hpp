// The sky the program charts and draws the calendar under, chosen in the calendar window and kept
// with the settings (daon.ini); every surface reads it. It owns the precise sky, whose cache lives
// as long as the program.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "calendar/precise_sky.hpp"
#include "ganji/fields.hpp"
#include "ganji/lookups.hpp"

namespace daon {

class SkyChoice : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~SkyChoice() override;

  SkyKind kind() const { return kind_; }
  void setKind(SkyKind kind);
  // The lunar months ("음력 기준"): chosen, or when not, the sky's own (the month table under the
  // mean sky, the official months under the precise one).
  std::optional<LunarMonths> chosenLunarMonths() const { return lunar_; }
  LunarMonths lunarMonths() const;
  void setLunarMonths(std::optional<LunarMonths> months);
  // The sky of the terms with the lunar months chosen.
  const Sky &sky();
  // The sky not chosen, which a chart is compared with.
  const Sky &other();

  // How uncertain a birth time is taken to be ("출생시각 오차 ±분"): a pillar that changes within
  // it is marked. Read with the sky, kept beside it.
  int uncertainty() const { return uncertainty_; }
  void setUncertainty(int minutes);

  // Where schools differ on the readings beside the chart (천간충, the base of the 12신살).
  ReadingOptions readings() const { return readings_; }
  void setReadings(const ReadingOptions &readings);
  // The time basis a new chart starts with ("시간 기준"), on every surface.
  TimeBasis basis() const { return basis_; }
  void setBasis(TimeBasis basis);
  // The 감명지's header (설정 → 인쇄): the counsellor's or office's name and its contact, as every
  // surface prints them.
  QString printOffice() const { return printOffice_; }
  QString printContact() const { return printContact_; }
  void setPrintHeader(const QString &office, const QString &contact);

signals:
  void changed(SkyKind kind);
  void lunarMonthsChanged(std::optional<daon::LunarMonths> months);
  void uncertaintyChanged(int minutes);
  void readingsChanged(const daon::ReadingOptions &readings);
  void basisChanged(daon::TimeBasis basis);
  void printHeaderChanged(const QString &office, const QString &contact);

private:
  const Sky &skyOf(SkyKind kind);
  SkyKind kind_ = SkyKind::Mean;
  std::optional<LunarMonths> lunar_;
  int uncertainty_ = 30;
  ReadingOptions readings_;
  TimeBasis basis_ = TimeBasis::Standard;
  QString printOffice_, printContact_;
  Skies skies_;
};

// The settings key in daon.ini of a choice of the run (kRunChoices): "Calendar/Sky" holds "mean"
// or "precise"; "Calendar/Lunar" "table" or "official", absent until the user chooses.
inline QString runSettingsKey(RunChoice choice) {
  const std::string_view key = runChoiceInfo(choice).settingsKey;
  return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}
// Settings key of the birth-time uncertainty in minutes, 0..180.
inline constexpr const char *kUncertaintySettingsKey = "Chart/Uncertainty";
inline constexpr int kMaxUncertainty = 180;
// Settings keys of the reading choices: "chart" or "opposite"; "year" or "day".
inline constexpr const char *kStemClashSettingsKey = "Readings/StemClash";
// Settings key of the time basis: 0 standard, 1 local mean solar, 2 true solar.
inline constexpr const char *kBasisSettingsKey = "Chart/Basis";
inline constexpr const char *kStarBasisSettingsKey = "Readings/StarBasis";
// Settings key of when a decade starts: "age" (by 대운수, the default) or "exact".
inline constexpr const char *kLuckStartSettingsKey = "Readings/LuckStart";
// Settings keys of the 감명지's header (설정 → 인쇄): the counsellor's or office's name, and its
// contact (a telephone, an address), printed at the top of every page.
inline constexpr const char *kPrintOfficeKey = "Print/Office";
inline constexpr const char *kPrintContactKey = "Print/Contact";

} // namespace daon
