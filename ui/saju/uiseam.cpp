#include "ui/saju/uiseam.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace daon {

// Messages quote stored values (names, paths): they are shown as plain text, never as markup.
void UiSeam::message(QWidget *parent, const QString &text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("다온"), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool UiSeam::confirm(QWidget *parent, const QString &text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("다온"), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

QString UiSeam::saveFileName(QWidget *parent, const QString &proposed, const QString &filter) {
  return QFileDialog::getSaveFileName(parent, QString(), proposed, filter);
}

QString UiSeam::openFileName(QWidget *parent, const QString &filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString UiSeam::folderName(QWidget *parent, const QString &start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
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

// The desktop's opener (xdg-open) is watched until it ends: a handler it cannot start (a terminal
// editor without a terminal, say) is otherwise only written to a log nobody reads.
void UiSeam::open(QWidget *parent, const QString &pathOrUrl) {
  const QUrl url =
      pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
  // No parent: the opener may outlive the window, and must not be killed with it.
  auto *process = new QProcess;
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
  process->setProcessChannelMode(QProcess::SeparateChannels);
  QPointer<QWidget> owner(parent);
  auto report = [this, owner, pathOrUrl](const QString &why) {
    guard(owner, [&] {
      message(owner, QStringLiteral("%1을(를) 열 프로그램을 실행하지 못했습니다.\n%2")
                         .arg(pathOrUrl, why.trimmed()));
    });
  };
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, report](QProcess::ProcessError e) {
                     if (e != QProcess::FailedToStart) return;
                     report(process->errorString());
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::finished, process,
                   [process, report](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0) {
                       const QString said = QString::fromLocal8Bit(process->readAllStandardError());
                       report(said.isEmpty() ? QStringLiteral("종료 코드 %1").arg(code) : said);
                     }
                     process->deleteLater();
                   });
  process->start();
}

} // namespace daon
