/*
 * Chained builder calls become Constraint records, which are kept per view in a hidden child
 * object and solved as one linear system per axis. Each constraint becomes an equation a·position
 * + b·length = value. Up to two non-parallel ones, taken by priority, determine the axis; a single
 * one leaves the view's current position or length in place. The child object filters move,
 * resize, layout and show events of the view's parent and of each second item, re-solving on each,
 * and sets geometry or a fixed size on the view.
 */
#include "platform/layout/Constraints.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

namespace platform::layout {

// ---- builders ----

ConstraintBuilder& ConstraintBuilder::left() { m_attributes.push_back(Attribute::Left); return *this; }
ConstraintBuilder& ConstraintBuilder::right() { m_attributes.push_back(Attribute::Right); return *this; }
ConstraintBuilder& ConstraintBuilder::top() { m_attributes.push_back(Attribute::Top); return *this; }
ConstraintBuilder& ConstraintBuilder::bottom() { m_attributes.push_back(Attribute::Bottom); return *this; }
ConstraintBuilder& ConstraintBuilder::width() { m_attributes.push_back(Attribute::Width); return *this; }
ConstraintBuilder& ConstraintBuilder::height() { m_attributes.push_back(Attribute::Height); return *this; }
ConstraintBuilder& ConstraintBuilder::centerX() { m_attributes.push_back(Attribute::CenterX); return *this; }
ConstraintBuilder& ConstraintBuilder::centerY() { m_attributes.push_back(Attribute::CenterY); return *this; }

ConstraintBuilder& ConstraintBuilder::edges()
{
    for (Attribute a : {Attribute::Top, Attribute::Left, Attribute::Bottom, Attribute::Right})
        m_attributes.push_back(a);
    return *this;
}

ConstraintBuilder& ConstraintBuilder::size()
{
    m_attributes.push_back(Attribute::Width);
    m_attributes.push_back(Attribute::Height);
    return *this;
}

ConstraintBuilder& ConstraintBuilder::center()
{
    m_attributes.push_back(Attribute::CenterX);
    m_attributes.push_back(Attribute::CenterY);
    return *this;
}

// Clears an attribute given by an earlier equalTo, so each named attribute maps to its own kind on
// other.
ConstraintBuilder& ConstraintBuilder::equalTo(QWidget* other)
{
    m_other = other;
    m_hasOther = true;
    m_otherAttributeGiven = false;
    return *this;
}

ConstraintBuilder& ConstraintBuilder::equalTo(QWidget* other, Attribute attribute)
{
    m_other = other;
    m_hasOther = true;
    m_otherAttributeGiven = true;
    m_otherAttribute = attribute;
    return *this;
}

// Adds rather than sets, so an offset given before or after counts too: equalTo(5).offset(3) and
// offset(3).equalTo(5) both give 8.
ConstraintBuilder& ConstraintBuilder::equalTo(double constant)
{
    m_hasOther = false;
    m_constant += constant;
    return *this;
}

ConstraintBuilder& ConstraintBuilder::offset(double value)
{
    m_constant += value;
    return *this;
}

// Insets reach only Top, Left, Bottom and Right constraints. Bottom and right are subtracted, so
// every inset moves its edge inward: edges().equalTo(parent).insets(8, 8, 8, 8) gives Top = parent
// top + 8 and Bottom = parent bottom − 8.
ConstraintBuilder& ConstraintBuilder::insets(double top, double left, double bottom, double right)
{
    m_insets[0] = top;
    m_insets[1] = left;
    m_insets[2] = bottom;
    m_insets[3] = right;
    return *this;
}

ConstraintBuilder& ConstraintBuilder::priority(int value)
{
    m_priority = value;
    return *this;
}

// One constraint per attribute named, all sharing the second item, constant and priority.
std::vector<Constraint> ConstraintBuilder::constraints() const
{
    std::vector<Constraint> out;
    for (Attribute a : m_attributes) {
        Constraint c;
        c.firstItem = m_view;
        c.firstAttribute = a;
        // hasSecondItem records that a view was given, so a QPointer that later turns null marks
        // the constraint as gone rather than constant.
        c.hasSecondItem = m_hasOther;
        c.secondItem = m_hasOther ? m_other : nullptr;
        c.secondAttribute = m_otherAttributeGiven ? m_otherAttribute : a;
        c.constant = m_constant;
        switch (a) {
        case Attribute::Top: c.constant += m_insets[0]; break;
        case Attribute::Left: c.constant += m_insets[1]; break;
        case Attribute::Bottom: c.constant -= m_insets[2]; break;
        case Attribute::Right: c.constant -= m_insets[3]; break;
        default: break;
        }
        c.priority = m_priority;
        out.push_back(c);
    }
    return out;
}

ConstraintBuilder& ConstraintMaker::add()
{
    // A fresh builder for each chain started on the maker; new is used because the constructor is
    // private and only this friend class can reach it, not make_unique.
    m_builders.push_back(std::unique_ptr<ConstraintBuilder>(new ConstraintBuilder(m_view)));
    return *m_builders.back();
}

std::vector<Constraint> ConstraintMaker::constraints() const
{
    std::vector<Constraint> out;
    for (const auto& b : m_builders) {
        const auto part = b->constraints();
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// ---- solving ----

namespace {

// Object name of the per-view ConstraintSet, by which setOf finds it.
constexpr const char* setName = "velmoraConstraints";

bool horizontal(Attribute a)
{
    return a == Attribute::Left || a == Attribute::Right || a == Attribute::Width || a == Attribute::CenterX;
}

bool isSize(Attribute a)
{
    return a == Attribute::Width || a == Attribute::Height;
}

// The rectangle of other in the coordinates of view's parent (view's own coordinates when view
// has no parent).
QRectF rectInParentOf(const QWidget* view, const QWidget* other)
{
    // Both origins are mapped to their window and subtracted, so a sibling is measured in the
    // parent's coordinates; the parent itself sits at 0,0.
    const QWidget* parent = view->parentWidget();
    if (other == parent || !parent)
        return QRectF(QPointF(0, 0), QSizeF(other->size()));
    const QPoint otherOrigin = other->mapTo(other->window(), QPoint(0, 0));
    const QPoint parentOrigin = parent->mapTo(parent->window(), QPoint(0, 0));
    return QRectF(QPointF(otherOrigin - parentOrigin), QSizeF(other->size()));
}

double valueOf(const QRectF& r, Attribute a)
{
    switch (a) {
    case Attribute::Left: return r.left();
    case Attribute::Right: return r.left() + r.width();
    case Attribute::Top: return r.top();
    case Attribute::Bottom: return r.top() + r.height();
    case Attribute::Width: return r.width();
    case Attribute::Height: return r.height();
    case Attribute::CenterX: return r.left() + r.width() / 2.0;
    case Attribute::CenterY: return r.top() + r.height() / 2.0;
    }
    return 0.0;
}

// One axis: position p and length l. Each constraint is an equation a*p + b*l = v.
struct Equation {
    double a;
    double b;
    double v;
};

Equation equationFor(Attribute attribute, double value)
{
    // Right is p + l, a centre p + l/2, and a size l alone; e.g. Right = 110 gives {1, 1, 110}.
    switch (attribute) {
    case Attribute::Left:
    case Attribute::Top: return {1, 0, value};
    case Attribute::Right:
    case Attribute::Bottom: return {1, 1, value};
    case Attribute::CenterX:
    case Attribute::CenterY: return {1, 0.5, value};
    case Attribute::Width:
    case Attribute::Height: return {0, 1, value};
    }
    return {1, 0, value};
}

struct AxisResult {
    bool hasPosition = false;
    bool sizeOnly = false;    // determined by constant size constraints alone
    double position = 0.0;
    double length = 0.0;
    bool hasLength = false;
};

AxisResult solveAxis(const QWidget* view, std::vector<Constraint> constraints, bool horizontalAxis,
                     double currentPosition, double currentLength)
{
    // stable_sort keeps the order made among equal priorities.
    std::stable_sort(constraints.begin(), constraints.end(),
                     [](const Constraint& x, const Constraint& y) { return x.priority > y.priority; });
    std::vector<Equation> taken;
    bool anyPosition = false;
    bool anyRelative = false;
    for (const Constraint& c : constraints) {
        if (horizontal(c.firstAttribute) != horizontalAxis)
            continue;
        if (c.hasSecondItem && !c.secondItem)
            continue; // its view is gone
        double value = c.constant;
        if (c.hasSecondItem)
            value += valueOf(rectInParentOf(view, c.secondItem), c.secondAttribute);
        const Equation e = equationFor(c.firstAttribute, value);
        // Two independent equations already determine position and length.
        if (taken.size() >= 2)
            break;
        if (taken.size() == 1) {
            const Equation& f = taken.front();
            // A zero cross product means the two are parallel, e.g. Left twice, or Right after
            // Right.
            if (std::abs(f.a * e.b - f.b * e.a) < 1e-9)
                continue; // repeats or contradicts what is determined
        }
        taken.push_back(e);
        anyPosition = anyPosition || !isSize(c.firstAttribute);
        anyRelative = anyRelative || c.hasSecondItem;
    }
    AxisResult r;
    if (taken.empty())
        return r;
    if (taken.size() == 2) {
        const Equation& e = taken[0];
        const Equation& f = taken[1];
        // The two equations are solved by Cramer's rule. Example: Left = 10 {1, 0, 10} and Right =
        // 110 {1, 1, 110} give det 1, position 10 and length 1×110 − 10×1 = 100.
        const double det = e.a * f.b - e.b * f.a;
        r.position = (e.v * f.b - e.b * f.v) / det;
        r.length = (e.a * f.v - e.v * f.a) / det;
        r.hasPosition = true;
        r.hasLength = true;
        return r;
    }
    const Equation& e = taken[0];
    // A lone constant size goes out as a fixed size instead of geometry; a size tied to a view
    // keeps the current position and sets geometry.
    if (e.a == 0.0) {
        r.length = e.v;
        r.hasLength = true;
        r.sizeOnly = !anyRelative;
        if (!r.sizeOnly) {
            r.hasPosition = true;
            r.position = currentPosition;
        }
        return r;
    }
    r.hasPosition = true;
    r.length = currentLength;
    // A lone position equation keeps the current length: Right = 200 with width 50 puts the left
    // edge at 150.
    r.position = e.v - e.b * currentLength;
    (void)anyPosition;
    return r;
}

class ConstraintSet : public QObject {
public:
    explicit ConstraintSet(QWidget* view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QString::fromLatin1(setName));
        // These limits are restored when a fixed size is lifted.
        m_original[0] = {view->minimumWidth(), view->maximumWidth()};
        m_original[1] = {view->minimumHeight(), view->maximumHeight()};
    }

    std::vector<Constraint> constraints;

    void watch()
    {
        auto watchOne = [this](QWidget* w) {
            // Each widget is filtered once; the view itself and null second items are not watched.
            if (w && w != m_view && !m_watched.contains(w)) {
                w->installEventFilter(this);
                m_watched.append(w);
            }
        };
        watchOne(m_view->parentWidget());
        for (const Constraint& c : constraints)
            watchOne(c.secondItem);
    }

    void solve()
    {
        // An event reaching a watched widget while this runs does not start a nested solve.
        if (m_solving)
            return;
        m_solving = true;
        const QRect g = m_view->geometry();
        const AxisResult h = solveAxis(m_view, constraints, true, g.x(), g.width());
        const AxisResult v = solveAxis(m_view, constraints, false, g.y(), g.height());
        // Limits are set before geometry, since setGeometry keeps a widget's size within its
        // minimum and maximum.
        applyFixed(0, h);
        applyFixed(1, v);
        QRect target = m_view->geometry();
        bool place = false;
        if (h.hasPosition) {
            // Rounded to whole pixels; a negative length becomes 0.
            target.setX(int(std::lround(h.position)));
            target.setWidth(std::max(0, int(std::lround(h.length))));
            place = true;
        }
        if (v.hasPosition) {
            target.setY(int(std::lround(v.position)));
            target.setHeight(std::max(0, int(std::lround(v.length))));
            place = true;
        }
        if (place && target != m_view->geometry())
            m_view->setGeometry(target);
        m_solving = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            solve();
            break;
        default:
            break;
        }
        // Returning false lets every event still reach its widget.
        return false;
    }

private:
    // A constant size alone fixes the view's size (layouts respect it); otherwise the original
    // limits come back.
    void applyFixed(int axis, const AxisResult& r)
    {
        // Limits are restored only when this set made the axis fixed last time, so limits set
        // elsewhere are otherwise left alone.
        const bool fix = r.hasLength && r.sizeOnly;
        const int length = std::max(0, int(std::lround(r.length)));
        if (axis == 0) {
            if (fix)
                m_view->setFixedWidth(length);
            else if (m_fixed[0])
                m_view->setMinimumWidth(m_original[0].first), m_view->setMaximumWidth(m_original[0].second);
        } else {
            if (fix)
                m_view->setFixedHeight(length);
            else if (m_fixed[1])
                m_view->setMinimumHeight(m_original[1].first), m_view->setMaximumHeight(m_original[1].second);
        }
        m_fixed[axis] = fix;
    }

    QWidget* m_view;
    QList<QPointer<QWidget>> m_watched;
    std::pair<int, int> m_original[2];
    bool m_fixed[2] = {false, false};
    bool m_solving = false;
};

ConstraintSet* setOf(const QWidget* view, bool create)
{
    // Direct children only, so a set belonging to a child widget is never taken for this view's.
    auto* set = view->findChild<ConstraintSet*>(QString::fromLatin1(setName), Qt::FindDirectChildrenOnly);
    if (!set && create)
        set = new ConstraintSet(const_cast<QWidget*>(view));
    return set;
}

void addConstraints(QWidget* view, const MakerBlock& block, bool replace)
{
    ConstraintMaker maker(view);
    if (block)
        block(maker);
    ConstraintSet* set = setOf(view, true);
    // replace drops every earlier constraint; otherwise the new ones follow them, which matters in
    // priority ties.
    if (replace)
        set->constraints.clear();
    const auto made = maker.constraints();
    set->constraints.insert(set->constraints.end(), made.begin(), made.end());
    // Watches the parent and every second item, old ones included, then solves at once.
    set->watch();
    set->solve();
}

} // namespace

void makeConstraints(QWidget* view, const MakerBlock& block)
{
    addConstraints(view, block, false);
}

void remakeConstraints(QWidget* view, const MakerBlock& block)
{
    addConstraints(view, block, true);
}

std::vector<Constraint> constraintsOf(const QWidget* view)
{
    const ConstraintSet* set = setOf(view, false);
    // A copy; a view never constrained gives an empty list.
    return set ? set->constraints : std::vector<Constraint>();
}

void layoutView(QWidget* view)
{
    // Does nothing for a view that has no constraints made.
    if (ConstraintSet* set = setOf(view, false))
        set->solve();
}

} // namespace platform::layout
