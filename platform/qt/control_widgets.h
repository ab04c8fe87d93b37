// The Qt widgets that stand for a dialog's controls: static text, push button, drop-down list,
// single-line and multi-line edit, icon. Each mirrors its control's state in the engine and
// turns what a person does into the engine's user actions, never acting on its own: the text
// shown is always the engine's text, set again after the dialog procedure has reacted.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "platform/engine.h"

namespace qtview {

// What every control widget shares: its handles and its mirror of the engine state.
class ControlView {
  public:
    ControlView(HWND dialog, HWND control, int id) : dialog_(dialog), control_(control), id_(id) {}
    virtual ~ControlView() = default;
    virtual QWidget* widget() = 0;
    // Takes over the engine's state; the widget sends nothing to the engine meanwhile.
    virtual void Sync(const engine::ControlState& state) = 0;
    HWND dialog() const { return dialog_; }
    HWND control() const { return control_; }
    int id() const { return id_; }

  protected:
    void SyncCommon(const engine::ControlState& state);
    bool syncing_ = false;

  private:
    HWND dialog_, control_;
    int id_;
};

// The properties a test or a tool finds a control by: "controlId" (int), "controlHandle"
// (int) and "controlKind" ("static", "button", "combobox", "edit", "icon").
ControlView* CreateControlView(const engine::ControlState& state, QWidget* parent);
ControlView* ControlViewOf(QWidget* widget); // null for other widgets

class StaticText : public QLabel, public ControlView {
  public:
    StaticText(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;
    // A one-line text wider than its room: drawn cut with an ellipsis, whole as tool tip.
    bool Elided() const;
    // The font the text is drawn in: the dialog font, or a slightly condensed cut of it for a
    // label that fits its own box but would otherwise run up to the field beside it.
    QFont ShownFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The width a one-line text may take: its control's, but a left-aligned text stops short
    // of a control that starts inside its box, as a label ends before its field.
    int Room() const;
};

class IconControl : public QLabel, public ControlView {
  public:
    IconControl(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;
};

class PushButton : public QPushButton, public ControlView {
  public:
    PushButton(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class DropDownList : public QComboBox, public ControlView {
  public:
    DropDownList(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;
};

// A single-line edit; the engine upper-cases for ES_UPPERCASE, the widget shows the result.
class LineEdit : public QLineEdit, public ControlView {
  public:
    LineEdit(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;

  private:
    void Typed(const QString& shown);
    void Selected();
    std::string bytes_; // the engine's text as last shown
    int selStart_ = 0, selEnd_ = 0;
    bool typing_ = false;
};

// The multi-line edit (the fuse-map editor): byte positions in the engine, characters in Qt.
// It shows a fixed-pitch font, so that the columns of a fuse map line up.
class TextEditor : public QPlainTextEdit, public ControlView {
  public:
    TextEditor(const engine::ControlState& state, QWidget* parent);
    QWidget* widget() override { return this; }
    void Sync(const engine::ControlState& state) override;

  private:
    void Typed();
    void Selected();
    std::string bytes_;
    int selStart_ = 0, selEnd_ = 0;
    bool typing_ = false;
};

} // namespace qtview
