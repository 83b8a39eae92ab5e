#pragma once
// The anchor-constraint helper: a view's edges, sizes and centres tied to another view's (its
// superview or a sibling) or to constants, with offsets, insets and priorities, each constraint
// written as one chained expression:
//
//   platform::layout::makeConstraints(button, [&](ConstraintMaker& make) {
//       make.height().equalTo(30);
//       make.left().right().equalTo(list);
//       make.top().equalTo(list).offset(30 * i);
//   });
//
// Solving: for each axis the constraints are taken by priority (highest first, then in the order
// made) as long as they determine something new about the view's position and size on that axis;
// a later one that contradicts or repeats what is already determined is left out. A view with
// position constraints is placed by geometry (it must not be managed by a Qt layout on that axis);
// a constant size alone fixes the view's size, which Qt layouts respect. What an axis leaves open
// keeps the view's current value. The helper re-solves when the views involved move or resize.
//
// remakeConstraints replaces all constraints that the helper made on the view; makeConstraints
// adds to them (the same constraint made twice is kept twice, and changes nothing).
// Ownership: a view's constraints live with the view; a constraint to a destroyed view is dropped.
// Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace platform::layout {

enum class Attribute { Left, Right, Top, Bottom, Width, Height, CenterX, CenterY };

enum Priority : int { PriorityLow = 250, PriorityHigh = 750, PriorityRequired = 1000 };

struct Constraint {
    QPointer<QWidget> firstItem;
    Attribute firstAttribute = Attribute::Left;
    QPointer<QWidget> secondItem;                // null: the constraint is a constant
    Attribute secondAttribute = Attribute::Left;
    double constant = 0.0;
    int priority = PriorityRequired;
    bool hasSecondItem = false;                  // whether it was made against a view
};

class ConstraintMaker;

// One line of a maker: the attributes named so far, then what they equal.
class ConstraintBuilder {
public:
    ConstraintBuilder& left();
    ConstraintBuilder& right();
    ConstraintBuilder& top();
    ConstraintBuilder& bottom();
    ConstraintBuilder& width();
    ConstraintBuilder& height();
    ConstraintBuilder& centerX();
    ConstraintBuilder& centerY();
    ConstraintBuilder& edges();
    ConstraintBuilder& size();
    ConstraintBuilder& center();

    // Each attribute equals the same attribute of other.
    ConstraintBuilder& equalTo(QWidget* other);
    // Every attribute named equals attribute of other (one attribute named, as a rule).
    ConstraintBuilder& equalTo(QWidget* other, Attribute attribute);
    // Every attribute named equals the constant (sizes).
    ConstraintBuilder& equalTo(double constant);
    ConstraintBuilder& equalTo(int constant) { return equalTo(double(constant)); }
    // Adds to the constant of every attribute named.
    ConstraintBuilder& offset(double value);
    // Edges inset by these amounts (left and top move in, right and bottom move in).
    ConstraintBuilder& insets(double top, double left, double bottom, double right);
    ConstraintBuilder& priority(int value);
    ConstraintBuilder& priorityLow() { return priority(PriorityLow); }
    ConstraintBuilder& priorityHigh() { return priority(PriorityHigh); }

private:
    friend class ConstraintMaker;
    explicit ConstraintBuilder(QWidget* view) : m_view(view) {}
    std::vector<Constraint> constraints() const;

    QWidget* m_view;
    std::vector<Attribute> m_attributes;
    QPointer<QWidget> m_other;
    bool m_hasOther = false;
    bool m_otherAttributeGiven = false;
    Attribute m_otherAttribute = Attribute::Left;
    double m_constant = 0.0;
    double m_insets[4] = {0, 0, 0, 0}; // top, left, bottom, right
    int m_priority = PriorityRequired;
};

class ConstraintMaker {
public:
    explicit ConstraintMaker(QWidget* view) : m_view(view) {}
    ConstraintMaker(const ConstraintMaker&) = delete;
    ConstraintMaker& operator=(const ConstraintMaker&) = delete;

    ConstraintBuilder& left() { return add().left(); }
    ConstraintBuilder& right() { return add().right(); }
    ConstraintBuilder& top() { return add().top(); }
    ConstraintBuilder& bottom() { return add().bottom(); }
    ConstraintBuilder& width() { return add().width(); }
    ConstraintBuilder& height() { return add().height(); }
    ConstraintBuilder& centerX() { return add().centerX(); }
    ConstraintBuilder& centerY() { return add().centerY(); }
    ConstraintBuilder& edges() { return add().edges(); }
    ConstraintBuilder& size() { return add().size(); }
    ConstraintBuilder& center() { return add().center(); }

    std::vector<Constraint> constraints() const;

private:
    ConstraintBuilder& add();
    QWidget* m_view;
    std::vector<std::unique_ptr<ConstraintBuilder>> m_builders;
};

using MakerBlock = std::function<void(ConstraintMaker&)>;

// Adds the constraints the block makes and solves at once.
void makeConstraints(QWidget* view, const MakerBlock& block);
// Replaces every constraint the helper made on the view by those the block makes.
void remakeConstraints(QWidget* view, const MakerBlock& block);
// The constraints the helper holds for the view, in the order made.
std::vector<Constraint> constraintsOf(const QWidget* view);
// Solves the view's constraints now (the helper also does it on every move or resize involved).
void layoutView(QWidget* view);

} // namespace platform::layout
