#pragma once

// Tests of the section trees against the test server: the Russian library in use, an empty
// question bank before every test, nobody logged in; the trees' dialog entry and printer, and
// the instructor's flag, put back afterwards.

#include "support_qt/MenuChoice.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeItemDialog.h"
#include "data/DbConnection.h"
#include "data/Instructor.h"
#include "data/Records.h"
#include "data/Section.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TraceLog.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/TextCodec.h"
#include "shell/ShellDbFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <mysql++.h>

#include <string>
#include <vector>

class SectionDbTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        for (const char* table : {"razdel_rec", "uuid_track", "bilet_razdel_rec", "bilet_rec", "listquest_rec"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        CInstructor::getInstance().loggedIn = false;
        registerTreeControls();
        setTraceLogPath(m_scratch.filePath(QStringLiteral("tracelog.txt")).toStdString());
    }
    void TearDown() override
    {
        setTreeItemDialogEntry(nullptr);
        setSectionPagePrinter(nullptr);
        CInstructor::getInstance().loggedIn = false;
        setTraceLogPath({});
        ShellDbTest::TearDown();
    }

    QTemporaryDir m_scratch;

    static void instructor(bool in) { CInstructor::getInstance().loggedIn = in; }

    // A node in the database; name in UTF-8. The new id.
    static int addSection(const char* name, int parentId, int level, int questions = 0, const char* file = "",
                          bool situation = false)
    {
        CRazdelRec rec;
        rec.razdel = utf8ToCp1251(name);
        rec.id_parent = parentId;
        rec.tree_lvl = level;
        rec.numb_vopr = questions;
        rec.file = file;
        rec.situation = situation;
        int id = 0;
        EXPECT_EQ(insertSection(rec, id), 0);
        return id;
    }

    static std::vector<CRazdelRec> allSections()
    {
        std::vector<CRazdelRec> list;
        EXPECT_EQ(loadSectionList(kSectionListAll, list), 0);
        return list;
    }

    // The captions of the control, depth-first, each indented by its depth ("A\n  a [3]\n").
    static QString captions(QTreeWidgetItem* parent, int depth = 0)
    {
        QString out;
        for (int i = 0; i < parent->childCount(); ++i) {
            out += QString(depth * 2, QLatin1Char(' ')) + parent->child(i)->text(0).trimmed() + QLatin1Char('\n');
            out += captions(parent->child(i), depth + 1);
        }
        return out;
    }

    static QTreeWidgetItem* findItem(CTreeCtrlBase& tree, const char* name)
    {
        const QString wanted = QString::fromUtf8(name);
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* p) {
            for (int i = 0; i < p->childCount() && !found; ++i) {
                const int index = tree.recordIndex(p->child(i));
                if (index >= 0 && toQString(tree.items().items()[index].name) == wanted)
                    found = p->child(i);
                walk(p->child(i));
            }
        };
        walk(tree.invisibleRootItem());
        return found;
    }

    // The dialog answers OK with these values.
    static void answerDialog(const char* name, bool questionNode = false, const char* file = "",
                             TreeItemDialogRequest* seen = nullptr)
    {
        setTreeItemDialogEntry([=](const TreeItemDialogRequest& r) {
            if (seen)
                *seen = r;
            TreeItemDialogResult a;
            a.accepted = true;
            a.name = QString::fromUtf8(name);
            a.file = QString::fromUtf8(file);
            a.questionNode = questionNode;
            a.situation = r.situation;
            return a;
        });
    }

    static bool chooseFromContextMenu(QTreeWidget& tree, QTreeWidgetItem* item, int command)
    {
        return vez::test::chooseFromContextMenu(tree, item, command);
    }

    // A left click on the item's check box as the user makes it; false when no click toggled it.
    static bool clickCheckBox(CTreeCtrlBase& tree, QTreeWidgetItem* item)
    {
        QCoreApplication::processEvents();  // a window just shown is laid out
        tree.scrollToItem(item);
        const QRect r = tree.visualItemRect(item);
        // the check box stands first in the item's cell
        for (int x = r.left(); x < r.left() + 40; ++x) {
            const QPoint p(x, r.center().y());
            sendMouse(tree.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
            sendMouse(tree.viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
            if (tree.lastClickToggled())
                return true;
        }
        return false;
    }

    static void sendMouse(QWidget* viewport, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
};
