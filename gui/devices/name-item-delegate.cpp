#include "name-item-delegate.h"

#include <QDebug>
#include <QLineEdit>

#include "name-byte-limit.h"
#include "rdm-table-roles.h"

NameItemDelegate::NameItemDelegate(int maxLength, int indent, QObject* parent)
    : QStyledItemDelegate(parent), maxLength(maxLength), indent(indent)
{
}

NameItemDelegate::~NameItemDelegate() = default;

void NameItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Subheader rows carry the subheader mark; everything else is a device row.
    const bool subheader = index.model() && hasSubheaderMark(index);
    if (!subheader)
        opt.rect.setLeft(opt.rect.left() + indent);
    QStyledItemDelegate::paint(painter, opt, index);
}

QWidget* NameItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(maxLength);
    // The fixture's field holds the limit in bytes: what the editor shows is
    // then exactly what the fixture gets.
    editor->setValidator(new NameByteLimit(maxLength, editor));
    return editor;
}

void NameItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!lineEdit)
        return;
    // Fixture names arrive padded with blanks or NULs to their fixed length.
    QString text = index.model() ? index.data(Qt::EditRole).toString() : QString();
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1).isSpace() || text.at(end - 1) == QChar(0)))
        --end;
    text.truncate(end);
    if (auto* limit = lineEdit->findChild<NameByteLimit*>())
        limit->openWith(text);
    lineEdit->setText(text);
    qDebug() << "trimmed:" << text;
}

void NameItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!lineEdit || !model)
        return;
    const QString text = lineEdit->text().leftJustified(maxLength, QLatin1Char(' '), false);
    model->setData(index, text, Qt::EditRole);
}
