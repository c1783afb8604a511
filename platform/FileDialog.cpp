#include "FileDialog.h"

#include "FileIconProvider.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QSplitter>

namespace {
// Ten times the program's own pictures; reading this much takes a moment
// at most, and larger files go without a preview.
constexpr qint64 kPreviewReadLimit = 16 * 1024 * 1024;

void showPreview(QLabel *preview, const QString &path)
{
    preview->clear();
    preview->setToolTip(QString());
    // Read here, not by the image reader, which would open a FIFO or a
    // device and wait on it. An empty file holds no picture, and files of
    // /proc say they are empty: reading one such as /proc/kmsg would take
    // away what it holds.
    if (QFileInfo(path).size() == 0)
        return;
    RegularFile::Contents contents = RegularFile::read(path, kPreviewReadLimit);
    if (contents.status != RegularFile::Contents::Status::Read)
        return;
    QBuffer buffer(&contents.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty())
        return;
    const QSize box = preview->contentsRect().size();
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return;
    preview->setPixmap(QPixmap::fromImage(picture));
    preview->setToolTip(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
}

void addPreviewPane(QFileDialog &dialog)
{
    // The widget dialog's list and sidebar sit in a splitter; the pane
    // becomes its last part.
    auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!splitter)
        return;
    auto *preview = new QLabel;
    preview->setObjectName(QStringLiteral("picturePreview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    preview->setFrameShadow(QFrame::Sunken);
    preview->setMinimumSize(160, 160);
    splitter->addWidget(preview);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString &path) { showPreview(preview, path); });
}
} // namespace

QString FileDialog::withDefaultExt(const QString &name, const QString &extension)
{
    if (extension.isEmpty() || QFileInfo(name).fileName().contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + extension;
}

bool FileDialog::execute(QWidget *parent)
{
    // Outlives the dialog, which only borrows it.
    FileIconProvider iconProvider;
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&iconProvider);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(m_mode == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(m_mode == Mode::Open && m_fileMustExist ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    if (!m_filter.isEmpty())
        dialog.setNameFilter(m_filter);
    dialog.setDefaultSuffix(m_defaultExt);
    if (!m_fileName.isEmpty()) {
        const QFileInfo last(m_fileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else if (!m_initialDir.isEmpty()) {
        dialog.setDirectory(m_initialDir);
    }
    if (m_picturePreview)
        addPreviewPane(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    m_fileName = withDefaultExt(chosen.first(), m_defaultExt);
    return true;
}
