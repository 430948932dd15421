// What the pages of the main window share: a caption and a guarded click.
#include "app/pages.hpp"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace daon {

QLabel *pageLabel(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(16);
  l->setFont(f);
  return l;
}

void onClick(UiSeam &seam, QWidget *owner, QPushButton *button, std::function<void()> action) {
  QObject::connect(button, &QPushButton::clicked, owner,
                   [&seam, owner, action = std::move(action)] { seam.guard(owner, action); });
}

} // namespace daon
