// The phone connection page: the addresses, the pairing key as text and QR code, the paired
// browsers.
#include "app/pages.hpp"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/phonelink.hpp"
#include "records/pairingkey.hpp"
#include "service/service.hpp"
#include "web/qr.hpp"
#include "web/webserver.hpp"

namespace daon {

TPhonePage::TPhonePage(UiSeam &seam, Service &service, QWidget *parent)
    : QWidget(parent), seam_(seam), service_(service) {
  auto *v = new QVBoxLayout(this);
  auto *box = new QGroupBox(QStringLiteral("PC 사용 아이피"), this);
  auto *inner = new QVBoxLayout(box);
  addresses = new QListWidget(box);
  addresses->setObjectName(QStringLiteral("ListBox1"));
  addresses->setSelectionMode(QAbstractItemView::NoSelection);
  inner->addWidget(addresses);
  v->addWidget(box);
  // Why the link is not running, when it is not.
  linkStatus = new QLabel(this);
  linkStatus->setTextFormat(Qt::PlainText);
  linkStatus->setObjectName(QStringLiteral("linkStatus"));
  linkStatus->setWordWrap(true);
  linkStatus->hide();
  v->addWidget(linkStatus);
  // The web pages: any phone's browser, paired once by scanning the code.
  auto *web = new QGroupBox(QStringLiteral("휴대폰 브라우저로 연결"), this);
  auto *webBox = new QVBoxLayout(web);
  webQr = new QLabel(web);
  webQr->setObjectName(QStringLiteral("webQr"));
  webQr->setAlignment(Qt::AlignCenter);
  webAddress = new QLabel(web);
  webAddress->setTextFormat(Qt::PlainText);
  webAddress->setObjectName(QStringLiteral("webAddress"));
  webAddress->setWordWrap(true);
  webAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  webAddress->setAlignment(Qt::AlignCenter);
  BtnNewKey = new QPushButton(QStringLiteral("새 키 만들기"), web);
  BtnNewKey->setObjectName(QStringLiteral("BtnNewKey"));
  BtnNewKey->setEnabled(false);
  onClick(seam_, this, BtnNewKey, [this] {
    if (!service_.key()) return;
    service_.key()->renew(); // the old key and its sessions stop working
    showPairing();
    showSessions();
  });
  webBox->addWidget(webQr);
  webBox->addWidget(webAddress);
  webBox->addWidget(BtnNewKey, 0, Qt::AlignCenter);
  v->addWidget(web, 1);

  // The browsers paired with this folder (the desktop and `daon serve` share them).
  auto *paired = new QGroupBox(QStringLiteral("연결된 브라우저"), this);
  auto *pairedBox = new QHBoxLayout(paired);
  LstSessions = new QListWidget(paired);
  LstSessions->setObjectName(QStringLiteral("LstSessions"));
  LstSessions->setMaximumHeight(70);
  BtnRevoke = new QPushButton(QStringLiteral("연결 끊기"), paired);
  BtnRevoke->setObjectName(QStringLiteral("BtnRevoke"));
  pairedBox->addWidget(LstSessions, 1);
  pairedBox->addWidget(BtnRevoke);
  v->addWidget(paired);
  onClick(seam_, this, BtnRevoke, [this] {
    QListWidgetItem *item = LstSessions->currentItem();
    if (!item || !service_.key()) return;
    service_.key()->revoke(item->data(Qt::UserRole).toByteArray());
    showSessions();
  });
}

void TPhonePage::start(const ServerConfig &config) {
  startPhoneLink(config);
  startWeb(config);
}

void TPhonePage::setDatabaseError(const QString &error) {
  if (error.isEmpty()) { // open again (restored from a backup)
    linkStatus->hide();
    return;
  }
  linkStatus->setText(
      QStringLiteral("데이터베이스가 열려 있지 않아 휴대폰 연결을 쓸 수 없습니다.\n%1").arg(error));
  linkStatus->show();
}

void TPhonePage::startPhoneLink(const ServerConfig &config) {
  if (!service_.startLink(config)) {
    const QString error = service_.linkError();
    linkStatus->setText(error);
    linkStatus->show();
    seam_.message(this, error); // shown once; the program runs without the link
    return;
  }
  addresses->clear();
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
      addresses->addItem(a.toString());
}

void TPhonePage::startWeb(const ServerConfig &config) {
  if (!service_.startWeb(config)) {
    webAddress->setText(service_.webError());
    return;
  }
  // The address a phone opens: the one listened on, or this computer's first LAN address.
  webHost_ = !config.address.isEmpty() ? config.address
             : addresses->count() > 0  ? addresses->item(0)->text()
                                       : QStringLiteral("127.0.0.1");
  BtnNewKey->setEnabled(true);
  showPairing();
  showSessions();
  // A key made by another process on this folder (`daon key --renew`) is the one to scan now.
  connect(service_.key(), &PairingKey::keyChanged, this, [this] {
    seam_.guard(this, [this] {
      showPairing();
      showSessions();
    });
  });
}

void TPhonePage::showSessions() {
  LstSessions->clear();
  if (!service_.key()) return;
  for (const PairingKey::SessionInfo &s : service_.key()->sessions()) {
    const QString used =
        QDateTime::fromMSecsSinceEpoch(s.lastUsed).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The browser's own words can be long: the part that names it.
    QString agent = s.agent.isEmpty() ? QStringLiteral("(알 수 없는 브라우저)") : s.agent;
    if (agent.size() > 60) agent = agent.left(57) + QStringLiteral("…");
    auto *item =
        new QListWidgetItem(QStringLiteral("%1 — 마지막 사용 %2").arg(agent, used), LstSessions);
    item->setData(Qt::UserRole, s.id);
  }
  if (LstSessions->count() == 0) LstSessions->addItem(QStringLiteral("없음"));
}

void TPhonePage::showPairing() {
  const WebServer &web = *service_.web();
  const QString url = web.pairingUrl(webHost_);
  // The certificate's fingerprint beside the address and in the code (after '#', which the
  // browser keeps to itself): the phone compares it with what its browser shows once.
  const QString fingerprint = web.fingerprint();
  const bool secure = url.startsWith(QLatin1String("https:")) && !fingerprint.isEmpty();
  // The 32 pairs in two lines of 16, as a browser's certificate viewer shows them, so that the
  // label never breaks inside a pair.
  const QString pairs = QString(fingerprint).replace(47, 1, QLatin1Char('\n'));
  webAddress->setText(secure ? QStringLiteral("%1\n인증서 지문(SHA-256):\n%2").arg(url, pairs)
                             : url);
  const QString coded =
      secure ? url + QStringLiteral("#sha256=") + QString(fingerprint).remove(QLatin1Char(':'))
             : url;
  webQr->setPixmap(QPixmap::fromImage(qrImage(coded, 4)));
}

} // namespace daon
