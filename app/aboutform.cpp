#include "app/aboutform.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace daon {
namespace {

QLabel *link(const QString &text, std::function<void()> open, QWidget *parent) {
  auto *l = new QLabel(QStringLiteral("<a href=\"guide\">%1</a>").arg(text), parent);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(l, &QLabel::linkActivated, parent, [open = std::move(open)] { open(); });
  return l;
}

} // namespace

TfrmAbout::TfrmAbout(std::function<void()> openLink, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("프로그램 안내"));
  setFixedSize(450, 339);
  auto *v = new QVBoxLayout(this);
  auto *text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  text->setPlainText(QStringLiteral(
      "다온은 사주 명리의 네 기둥과 그 풀이를 계산하는 프로그램입니다.\n"
      "이름과 생년월일시, 양력/음력, 성별과 몇 가지 선택을 입력하고 확인을 누르세요.\n"
      "출생 시각은 지역 시차와 서머타임, 표준시 변경을 반영하여 보정합니다.\n"
      "대운을 누르면 그 대운의 세운이, 세운을 누르면 월운이 나타납니다.\n"
      "명식 창의 저장 버튼으로 명식을 리스트에 보관할 수 있습니다.\n"
      "F1 키를 누르면 명식 내용을 텍스트 파일로 저장하여 엽니다.\n"
      "데이터관리에서 리스트를 파일로 저장하거나 불러올 수 있습니다.\n"
      "휴대폰 연결정보의 아이피로 휴대폰 앱과 명식을 주고받습니다.\n"
      "사용 방법과 문의, 오류 신고는 아래 안내서를 참고해 주세요.\n"
      "감사합니다."));
  v->addWidget(text, 1);
  v->addWidget(
      link(QStringLiteral("다온 프로그램 사용자 카페 바로 가기"), std::move(openLink), this));
  auto *close = new QPushButton(QStringLiteral("닫  기"), this);
  close->setObjectName(QStringLiteral("BtnClose"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  v->addWidget(close, 0, Qt::AlignRight);
}

TfrmUpdate::TfrmUpdate(std::function<void()> openLink, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUpdate"));
  setWindowTitle(QStringLiteral("업데이트 안내"));
  setFixedSize(412, 274);
  auto *v = new QVBoxLayout(this);
  auto *heading = new QLabel(QStringLiteral("프로그램 업그래이드 안내"), this);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  v->addWidget(heading);
  v->addWidget(new QLabel(
      QStringLiteral("버그가 수정되고 기능이 보강된 새로운 프로그램이 출시되었습니다."), this));
  v->addWidget(new QLabel(QStringLiteral("아래 링크를 눌러 다운받으시기 바랍니다."), this));
  v->addWidget(
      link(QStringLiteral("다온 프로그램 다운로드 받으러 가기"), std::move(openLink), this));
  v->addStretch(1);
}

} // namespace daon
