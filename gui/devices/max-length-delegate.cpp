#include "max-length-delegate.h"

#include "focus-line-edit.h"
#include "name-byte-limit.h"

MaxLengthDelegate::MaxLengthDelegate(int maxLength, QObject* parent)
    : QItemDelegate(parent), maxLength(maxLength)
{
}

MaxLengthDelegate::~MaxLengthDelegate() = default;

QWidget* MaxLengthDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const
{
    auto* editor = new FocusLineEdit(parent);
    editor->setMaxLength(maxLength);
    editor->setValidator(new NameByteLimit(maxLength, editor));
    // The base's setEditorData sets the text, so the count is already right for
    // the unedited name when the editor opens.
    auto* self = const_cast<MaxLengthDelegate*>(this);
    connect(editor, &QLineEdit::textChanged, self, [self, editor]() {
        // Counted in bytes of UTF-8, the unit of the fixture's name field: as
        // many more letters of plain ASCII would still fit.
        const int remaining = self->maxLength - namelimit::utf8Length(editor->text());
        emit self->remainingCharactersChanged(remaining);
        editor->setToolTip(QStringLiteral("Remaining characters: %1").arg(remaining));
    });
    connect(editor, &FocusLineEdit::focusGained, self, [self]() { emit self->editingStarted(); });
    connect(editor, &QLineEdit::editingFinished, self, [self]() { emit self->editingFinished(); });
    return editor;
}
