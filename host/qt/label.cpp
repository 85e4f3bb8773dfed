// A label: its caption drawn onto its background, never the focus.
#include "qt/widgets.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "qt/fonts.h"
#include "qt/palette.h"
#include "qt/text.h"

namespace forms::qt {

void drawCaption(QPainter& p, const QRect& r, QString text) {
  const QFont& font = p.font();
  const QFontMetricsF fm(font);
  // The em is the font's pixel size when it was set in pixels; a point-sized font reports no pixel
  // size, so the face's line height stands in.
  const qreal em = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
  const qreal pitch = em * look::kCaptionLinePitchEm;
  // The first baseline sits at the look's fraction of the em, rounded, but never below the face's
  // own ascent.
  const qreal baseline = std::min(fm.ascent(), std::round(em * look::kCaptionBaselineEm));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A CRLF pair is folded first so that it makes one break, not two; QTextLayout then breaks at
  // each line separator.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  // Lines are made only while their top lies inside the rectangle: with a 15 px pitch and a 40 px
  // height, lines start at 0, 15 and 30, and the rest of the text is never laid out.
  for (int i = 0; i * pitch < r.height(); ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(r.width());
    // Every baseline falls at i times the pitch plus the first baseline, whatever line height the
    // face has.
    line.setPosition(QPointF(0, i * pitch + baseline - line.ascent()));
  }
  layout.endLayout();
  p.save();
  // The clip cuts the last line where it passes the bottom edge, and save() and restore() keep it
  // from reaching later painting.
  p.setClipRect(r);
  layout.draw(&p, r.topLeft());
  p.restore();
}

LabelWidget::LabelWidget(SceneWindow& window, QWidget* parent, int control)
    : QLabel(parent), window_(&window), control_(control) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setFont(fontFor(window.scene().control(control).def->font));
}

void LabelWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const Control& c = window_->scene().control(control_);
  p.fillRect(rect(), colourOf(look::backOf(*c.def), palette()));
  p.setPen(colourOf(look::foreOf(*c.def), palette()));
  p.setFont(font());
  drawCaption(p, rect(), qs(c.caption));
}

void LabelWidget::mouseMoveEvent(QMouseEvent* event) {
  window_->pointerMoved(event->globalPosition().toPoint());
}

} // namespace forms::qt
