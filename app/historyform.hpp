// The consultations of one saved client, newest first, and a box to add one: opened from the
// input form's "상담 기록" while a saved chart is edited.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "records/record.hpp"
#include "ui/saju/uiseam.hpp"

class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace daon {

class TFrmHistory : public QDialog {
  Q_OBJECT
public:
  // `load` reads a client's consultations (newest first); `add` stores one and throws
  // RecordsError when it cannot.
  using Load = std::function<std::vector<Consultation>(qint64 seq)>;
  using Add = std::function<void(qint64 seq, const QDate &day, const QString &text)>;
  TFrmHistory(UiSeam &seam, Load load, Add add, QWidget *parent = nullptr);

  // Shows the consultations of SEQ (its name in the caption), the day box at today.
  void showFor(qint64 seq, const QString &name);
  qint64 seq() const { return seq_; }

private:
  void reload();
  void addClicked();

  UiSeam &seam_;
  Load load_;
  Add add_;
  qint64 seq_ = -1;
  QLabel *LblWho = nullptr;
  QListWidget *LstHistory = nullptr;
  QDateEdit *DEConsultation = nullptr;
  QPlainTextEdit *EdtConsultation = nullptr;
  QPushButton *BtnAddConsultation = nullptr;
};

} // namespace daon
