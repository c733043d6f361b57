/*
 * Runs a modal dialog for a tree node's name and either its kind (section or question node,
 * optionally a situation) or, in file mode, its attached file. treeItemModeControls turns the mode
 * into settings for the kind controls. OnInitDialog applies them, and chooseKind, switchFile and
 * browse keep the controls and fields in step. OnOK checks the name against the tree and copies
 * the controls back into the public fields. installTreeItemDialog registers a function that fills
 * these fields from a request, runs the dialog and copies them into a result only on IDOK.
 */
#include "bank/AddTreeItemDlg.h"

#include "bank/TreeBase.h"
#include "bank/TreeItemDialog.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/VEZFileDlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int kName = 1003;
constexpr int kFile = 1004;
constexpr int kFileSwitch = 1006;
constexpr int kBrowse = 1015;
constexpr int kSituation = 1223;
constexpr int kSection = 1230;
constexpr int kQuestion = 1231;

constexpr int kNameExistsText = 168;
constexpr int kEmptyNameText = 178;
constexpr int kFilterText = 407;
constexpr int kNoFileText = 543;
constexpr int kLearnFilterText = 545;
constexpr int kChooseFileTitleText = 3107;

}  // namespace

// Mode 1 forces a section and locks the radios and the switch. Mode 2 forces a question node,
// locks them and empties the file. Mode 3 forces a checked question node that is editable only
// when not in use. Any other mode keeps the kind (-1) and enables the switch for kind 1 only.
TreeItemModeControls treeItemModeControls(int mode, bool inUse, int kind)
{
    TreeItemModeControls c;
    switch (mode) {
    case 1:
        c.kind = 0;
        c.kindEnabled = false;
        c.situationEnabled = false;
        break;
    case 2:
        c.kind = 1;
        c.kindEnabled = false;
        c.situationEnabled = false;
        c.questionFlag = true;
        c.emptyFile = true;
        break;
    case 3:
        c.kind = 1;
        // For example, mode 3 with inUse set disables both radios and the switch, while still
        // checking the situation.
        c.kindEnabled = !inUse;
        c.situationEnabled = !inUse;
        c.situationChecked = true;
        c.questionFlag = true;
        break;
    default:
        c.situationEnabled = kind == 1;
        break;
    }
    return c;
}

CAddTreeItemDlg::CAddTreeItemDlg(CTreeBase* tree, int mode, bool fileMode, QWidget* parent)
    : CDialogBase(134, parent), m_tree(tree), m_mode(mode), m_fileMode(fileMode)
{
}

bool CAddTreeItemDlg::OnInitDialog()
{
    // The name at opening is remembered so that OnOK accepts it again unchanged.
    m_givenName = name;
    // The kind starts from inUse (1 when in use, otherwise 0), replacing whatever the caller set.
    kind = inUse ? 1 : 0;
    auto* nameEdit = control<QLineEdit>(kName);
    auto* fileEdit = control<QLineEdit>(kFile);
    auto* fileBox = control<QCheckBox>(kFileSwitch);
    auto* situationBox = control<QCheckBox>(kSituation);
    auto* sectionRadio = control<QRadioButton>(kSection);
    auto* questionRadio = control<QRadioButton>(kQuestion);
    QWidget* browseButton = control(kBrowse);
    // If any control is missing, the dialog opens with no setup and no connections.
    if (!nameEdit || !fileEdit || !fileBox || !situationBox || !sectionRadio || !questionRadio || !browseButton)
        return true;

    nameEdit->setText(name);
    guardEntry(kName, kNameColumn);
    situationBox->setChecked(situation);
    // The file controls start hidden; only file mode shows them.
    fileEdit->hide();
    browseButton->hide();
    fileBox->hide();

    if (m_fileMode) {
        // The study tree: only the file matters; its question flag stays false and its file is kept.
        fileBox->show();
        browseButton->show();
        fileEdit->show();
        sectionRadio->hide();
        questionRadio->hide();
        situationBox->hide();
        fileBox->setEnabled(true);
        // An empty file or the no-file text leaves the switch off, the browse button disabled and
        // the edit read-only.
        fileSwitch = !file.isEmpty() && file != loadLangString(kNoFileText);
        fileBox->setChecked(fileSwitch);
        browseButton->setEnabled(fileSwitch);
        fileEdit->setText(file);
        fileEdit->setReadOnly(!fileSwitch);
    } else {
        const TreeItemModeControls c = treeItemModeControls(m_mode, inUse, kind);
        // -1 from the table keeps the kind derived from inUse.
        if (c.kind >= 0)
            kind = c.kind;
        questionFlag = c.questionFlag;
        if (c.emptyFile)
            file.clear();
        if (c.situationChecked)
            situation = true;
        fileEdit->setText(file);
        (kind == 1 ? questionRadio : sectionRadio)->setChecked(true);
        sectionRadio->setEnabled(c.kindEnabled);
        questionRadio->setEnabled(c.kindEnabled);
        situationBox->setChecked(situation);
        situationBox->setEnabled(c.situationEnabled);
    }

    connect(sectionRadio, &QRadioButton::clicked, this, [this] { chooseKind(0); });
    connect(questionRadio, &QRadioButton::clicked, this, [this] { chooseKind(1); });
    connect(fileBox, &QCheckBox::clicked, this, [this](bool on) { switchFile(on); });
    if (auto* b = control<QAbstractButton>(kBrowse))
        connect(b, &QAbstractButton::clicked, this, [this] { browse(); });
    nameEdit->setFocus();
    return true;
}

void CAddTreeItemDlg::chooseKind(int newKind)
{
    kind = newKind;
    auto* fileEdit = control<QLineEdit>(kFile);
    auto* fileBox = control<QCheckBox>(kFileSwitch);
    auto* situationBox = control<QCheckBox>(kSituation);
    if (newKind == 0) {
        // Choosing a section clears the file and the situation, disables their controls and drops
        // the question flag.
        control(kBrowse)->setEnabled(false);
        fileBox->setChecked(false);
        fileBox->setEnabled(false);
        situationBox->setChecked(false);
        situationBox->setEnabled(false);
        file.clear();
        fileEdit->clear();
        fileEdit->setEnabled(false);
        questionFlag = false;
    } else {
        fileBox->setEnabled(true);
        situationBox->setEnabled(true);
        fileEdit->setEnabled(true);
        questionFlag = true;
    }
}

void CAddTreeItemDlg::switchFile(bool on)
{
    auto* fileEdit = control<QLineEdit>(kFile);
    fileEdit->setReadOnly(!on);
    control(kBrowse)->setEnabled(on);
    // Turning the switch off also forgets the file chosen so far.
    if (!on) {
        fileEdit->clear();
        file.clear();
    }
}

void CAddTreeItemDlg::browse()
{
    QString learn = toQString(appGlobals().learnFolder);
    // Trailing slashes are stripped before the absolute paths are compared, and an empty folder
    // never matches. For example, "/x/learn/" and "/x/learn" match and pick the learn filter.
    const auto same = [](QString a, QString b) {
        while (a.endsWith('/'))
            a.chop(1);
        while (b.endsWith('/'))
            b.chop(1);
        return !a.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    };
    const int filter = same(folder, learn) ? kLearnFilterText : kFilterText;
    CVEZFileDlg dialog(true, QString(), QString(), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, loadLangString(filter), this);
    dialog.setTitle(kChooseFileTitleText);
    dialog.setDirectory(folder);
    if (dialog.DoModal() != IDOK)
        return;
    // The bare name in its own case: the files are found by it on a case-sensitive system.
    file = QFileInfo(dialog.GetPathName()).fileName();
    control<QLineEdit>(kFile)->setText(file);
}

void CAddTreeItemDlg::OnOK()
{
    auto* nameEdit = control<QLineEdit>(kName);
    const QString typed = nameEdit ? nameEdit->text() : QString();
    if (typed.isEmpty()) {
        messageBox(kEmptyNameText, MB_OK);
        if (nameEdit)
            nameEdit->setFocus();
        return;
    }
    // The tree compares names without regard to case: the node's own name, in any case, is no clash.
    const bool own = cp1251EqualNoCase(fromQString(typed), fromQString(m_givenName));
    if (!own && m_tree && m_tree->isNameExists(typed)) {
        // The text's "%1%" marker is replaced by the typed name in double quotes.
        messageBox(loadLangString(kNameExistsText).replace(QStringLiteral("%1%"), '"' + typed + '"'), MB_OK);
        nameEdit->selectAll();
        setFocus();
        return;
    }
    // The controls are read back only after the name has passed both checks.
    if (auto* b = control<QCheckBox>(kFileSwitch))
        fileSwitch = b->isChecked();
    if (auto* b = control<QCheckBox>(kSituation))
        situation = b->isChecked();
    if (auto* e = control<QLineEdit>(kFile))
        file = e->text();
    name = typed;
    done(IDOK);
}

void installTreeItemDialog()
{
    setTreeItemDialogEntry([](const TreeItemDialogRequest& request) {
        CAddTreeItemDlg dialog(request.tree, request.mode, request.fileMode);
        dialog.name = request.name;
        dialog.file = request.file;
        dialog.folder = request.folder;
        dialog.inUse = request.inUse;
        dialog.situation = request.situation;
        TreeItemDialogResult result;
        // On cancel, the default-constructed result is returned without any field copied.
        if (dialog.DoModal() != IDOK)
            return result;
        // The dialog's questionFlag is passed back as the result's questionNode.
        result.accepted = true;
        result.name = dialog.name;
        result.file = dialog.file;
        result.questionNode = dialog.questionFlag;
        result.fileSwitch = dialog.fileSwitch;
        result.situation = dialog.situation;
        result.kind = dialog.kind;
        return result;
    });
}
