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

void UiSeam::open(const QString &pathOrUrl) {
  const QUrl url =
      pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
  QDesktopServices::openUrl(url);
}

} // namespace daon
