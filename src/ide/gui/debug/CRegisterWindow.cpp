/*
 * Mirrors the register model in a tree with one root and a child for each register. The items are
 * created once in the constructor and later changes only rewrite their texts, so the model's child
 * count must not grow afterwards.
 */
#include "ide/gui/debug/CRegisterWindow.h"

#include "debug/CDebugViews.h"

#include <QTreeWidget>
#include <QVBoxLayout>

CRegisterWindow::CRegisterWindow(CDebugViews& views, QWidget* parent)
    : CDebugWindow(views, IDebugViews::Registers, parent),
      m_model(views.Registers().Registers()),
      m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("registerWindow"));
    m_tree->setObjectName(QStringLiteral("registerTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_root = new QTreeWidgetItem(m_tree, {m_model.RootText()});
    for (int i = 0; i < m_model.ChildCount(); ++i) {
        new QTreeWidgetItem(m_root, {m_model.ChildText(i)});
    }
    m_tree->expandAll();
    m_subscription = m_model.Changes().Subscribe([this] { ShowModel(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
}

CRegisterWindow::~CRegisterWindow()
{
    // The subscribed handler captures this and must not be called once the window is gone.
    m_model.Changes().Unsubscribe(m_subscription);
}

void CRegisterWindow::ShowModel()
{
    m_root->setText(0, m_model.RootText());
    for (int i = 0; i < m_model.ChildCount(); ++i) {
        m_root->child(i)->setText(0, m_model.ChildText(i));
    }
    // A root that the user has collapsed opens again at the next change.
    m_root->setExpanded(true);
}
