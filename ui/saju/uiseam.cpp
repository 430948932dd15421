#include "ui/saju/uiseam.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace daon {

void UiSeam::message(QWidget *parent, const QString &text) {
  QMessageBox::information(parent, QStringLiteral("다온"), text);
}

bool UiSeam::confirm(QWidget *parent, const QString &text) {
  return QMessageBox::question(parent, QStringLiteral("다온"), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString UiSeam::saveFileName(QWidget *parent, const QString &proposed, const QString &filter) {
  return QFileDialog::getSaveFileName(parent, QString(), proposed, filter);
}

QString UiSeam::openFileName(QWidget *parent, const QString &filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void UiSeam::guard(QWidget *parent, const std::function<void()> &action) noexcept {
  try {
    action();
    return;
  } catch (const std::exception &e) {
    try {
      message(parent, QString::fromUtf8(e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      message(parent, QStringLiteral("알 수 없는 오류로 작업을 마치지 못했습니다."));
    } catch (...) {
    }
  }
}

void UiSeam::open(const QString &pathOrUrl) {
  const QUrl url =
      pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
  QDesktopServices::openUrl(url);
}

} // namespace daon
