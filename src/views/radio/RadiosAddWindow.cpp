/*
 * Builds the "Добавить радио" window as a passive view over a TRadiosAdd model that belongs to the
 * window. Every button, edit and list selection is forwarded to a model method. Every Changed
 * signal from the model runs Refresh, which copies the model's whole state back into the widgets:
 * page, busy flag, genres, stations and the station form. FRefreshing is set during Refresh so
 * that widget signals raised by those programmatic updates are not sent back to the model. Station
 * rows are hand-placed child widgets of a scrolled container; they are rebuilt only when the
 * selected genre or the stations state changes, and re-placed on every resize.
 */
#include "views/radio/RadiosAddWindow.h"

#include "radio/Radio.h"
#include "radio/RadiosAdd.h"
#include "views/common/ViewMessage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed height of a station row; LayoutRows also derives the row stride and the list height from
// it.
constexpr int RowHeight = 40;

QLabel *Caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #606060"));
    return label;
}

} // namespace

// The stream appears only as the name's tooltip. The buttons are public so the window can connect
// each row's clicks to the model with the row's index.
TRadioStationItem::TRadioStationItem(const QString &name, const QString &stream, QWidget *parent)
    : QWidget(parent), FStationName(name), FStream(stream)
{
    setFixedHeight(RowHeight);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    PlayButton = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), this);
    PlayButton->setToolTip(QStringLiteral("Слушать"));
    PlayButton->setFlat(true);
    layout->addWidget(PlayButton);
    auto *label = new QLabel(name, this);
    label->setToolTip(stream);
    layout->addWidget(label, 1);
    AddButton = new QPushButton(QStringLiteral("+"), this);
    AddButton->setToolTip(QStringLiteral("Добавить радио"));
    AddButton->setFlat(true);
    layout->addWidget(AddButton);
}

TfRadiosAdd::TfRadiosAdd(TRadio *radio, QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The model is a child of this window and is destroyed with it.
    FModel = new TRadiosAdd(radio, this);
    setWindowTitle(QStringLiteral("Добавить радио"));
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);

    auto *switchBar = new QHBoxLayout;
    switchBar->addStretch(1);
    FUserUrlSwitch = new QPushButton(QStringLiteral("Пользовательский URL"), this);
    FCatalogueSwitch = new QPushButton(QStringLiteral("Каталог"), this);
    // The group makes the two checkable switches exclusive; Refresh later checks whichever one
    // matches the model's page.
    auto *group = new QButtonGroup(this);
    for (QPushButton *button : {FUserUrlSwitch, FCatalogueSwitch}) {
        button->setCheckable(true);
        group->addButton(button);
        switchBar->addWidget(button);
    }
    FUserUrlSwitch->setChecked(true);
    switchBar->addStretch(1);
    layout->addLayout(switchBar);

    FBusy = new QProgressBar(this);
    // A 0..0 range makes the progress bar an indeterminate busy indicator.
    FBusy->setRange(0, 0);
    FBusy->setTextVisible(false);
    FBusy->setFixedHeight(4);
    layout->addWidget(FBusy);

    FPages = new QStackedWidget(this);
    // Page order matters: Refresh uses the model's Page() directly as the stack index, so the
    // user-URL page is 0 and the catalogue is 1.
    FPages->addWidget(CreateUserUrlPage());
    FPages->addWidget(CreateCataloguePage());
    layout->addWidget(FPages, 1);

    // The switches only ask the model to change page; the visible page changes when Refresh runs
    // on the model's Changed signal.
    connect(FUserUrlSwitch, &QPushButton::clicked, FModel, [this] { FModel->SetPage(TRadiosAdd::apUserUrl); });
    connect(FCatalogueSwitch, &QPushButton::clicked, FModel, [this] { FModel->SetPage(TRadiosAdd::apCatalogue); });
    connect(FModel, &TRadiosAdd::Changed, this, &TfRadiosAdd::Refresh);
    // Each message is kept in FMessages, readable through Messages(), and shown to the user.
    connect(FModel, &TRadiosAdd::Message, this, [this](const QString &text) {
        FMessages << text;
        ShowViewMessage(this, text);
    });
    // When the radio view opens this window, it sets WA_DeleteOnClose, so the model's Closed
    // signal also deletes the window.
    connect(FModel, &TRadiosAdd::Closed, this, &QWidget::close);
    // FUrl must already exist here, which holds only because CreateUserUrlPage ran above.
    connect(FModel, &TRadiosAdd::UrlTextChanged, FUrl, &QLineEdit::setText);
    Refresh();
}

TfRadiosAdd::~TfRadiosAdd() = default;

QWidget *TfRadiosAdd::CreateUserUrlPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *text = new QLabel(QStringLiteral("Введите имя исполнителя или ссылку на радио поток"), page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    FUrl = new QLineEdit(page);
    FUrl->setPlaceholderText(QStringLiteral("Артист или URL"));
    FUrl->setMinimumWidth(420);
    FPreview = FUrl->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QLineEdit::LeadingPosition);
    FPreview->setToolTip(QStringLiteral("Прослушать"));
    connect(FPreview, &QAction::triggered, this, &TfRadiosAdd::TriggerPreview);
    layout->addWidget(FUrl, 0, Qt::AlignHCenter);
    FAdd = new QPushButton(QStringLiteral("Добавить радио"), page);
    layout->addWidget(FAdd, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(FAdd, &QPushButton::clicked, this, [this] { FModel->AddRadio(FUrl->text()); });
    // Enter goes through the button's click, so it is ignored while Refresh keeps the button
    // disabled.
    connect(FUrl, &QLineEdit::returnPressed, FAdd, &QPushButton::click);
    return page;
}

// Public so the preview can be triggered without going through the line-edit action.
void TfRadiosAdd::TriggerPreview()
{
    FModel->Preview(FUrl->text());
}

QWidget *TfRadiosAdd::CreateCataloguePage()
{
    // Index 0 is the station list and index 1 the station form; Refresh picks between them with
    // FormShown().
    FCatalogue = new QStackedWidget(this);

    auto *list = new QWidget(FCatalogue);
    auto *listLayout = new QVBoxLayout(list);
    auto *toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    FNewStation = new QPushButton(QStringLiteral("Добавить станцию"), list);
    toolbar->addWidget(FNewStation);
    listLayout->addLayout(toolbar);
    auto *columns = new QHBoxLayout;
    // Refresh reaches this stack as FGenres->parentWidget() to switch between the list and its
    // message text.
    auto *genres = new QStackedWidget(list);
    FGenres = new QListWidget(genres);
    FGenres->setFixedWidth(200);
    FGenresText = new QLabel(genres);
    FGenresText->setAlignment(Qt::AlignCenter);
    FGenresText->setWordWrap(true);
    FGenresText->installEventFilter(this);
    genres->addWidget(FGenres);
    genres->addWidget(FGenresText);
    genres->setFixedWidth(200);
    columns->addWidget(genres);
    FStationsArea = new QScrollArea(list);
    // LayoutRows sizes FStationsList itself, because the rows are placed by hand rather than by a
    // layout.
    FStationsArea->setWidgetResizable(false);
    FStationsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FStationsList = new QWidget;
    FStationsArea->setWidget(FStationsList);
    // The message label lies over the rows inside the scrolled list, and its click is caught by
    // eventFilter to retry a failed load.
    FStationsText = new QLabel(FStationsList);
    FStationsText->setAlignment(Qt::AlignCenter);
    FStationsText->setWordWrap(true);
    FStationsText->installEventFilter(this);
    columns->addWidget(FStationsArea, 1);
    listLayout->addLayout(columns, 1);
    FCatalogue->addWidget(list);
    FCatalogue->addWidget(CreateStationForm());

    // Refresh's clear, addItems and setCurrentRow also emit this signal, so it is ignored while
    // refreshing; row -1 appears when the list is cleared.
    connect(FGenres, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FRefreshing && row >= 0)
            FModel->SelectGenre(row);
    });
    connect(FNewStation, &QPushButton::clicked, FModel, &TRadiosAdd::OpenStationForm);
    return FCatalogue;
}

QWidget *TfRadiosAdd::CreateStationForm()
{
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Добавить станцию в каталог"), form);
    title->setStyleSheet(QStringLiteral("font-size: 14pt"));
    head->addWidget(title, 1);
    auto *close = new QToolButton(form);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Закрыть"));
    head->addWidget(close);
    layout->addLayout(head);
    layout->addWidget(Caption(QStringLiteral("Добавленная станция будут доступна всем пользователям Tunelark"), form));

    layout->addWidget(Caption(QStringLiteral("Поток"), form));
    FStream = new QLineEdit(form);
    FStream->setMaxLength(500);
    FStream->setPlaceholderText(QStringLiteral("http://"));
    // Refresh shows this clear action only while the stream field is read-only.
    FClear = FStream->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    FClear->setToolTip(QStringLiteral("Очистить"));
    layout->addWidget(FStream);
    FCheck = new QPushButton(QStringLiteral("Проверить поток"), form);
    layout->addWidget(FCheck, 0, Qt::AlignLeft);
    FBitrate = new QLabel(form);
    layout->addWidget(FBitrate);

    FDetails = new QWidget(form);
    auto *details = new QVBoxLayout(FDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(Caption(QStringLiteral("Жанр (обязательное поле)"), FDetails));
    FGenreChoice = new QComboBox(FDetails);
    details->addWidget(FGenreChoice);
    details->addWidget(Caption(QStringLiteral("Название станции (обязательное поле)"), FDetails));
    FName = new QLineEdit(FDetails);
    FName->setMaxLength(100);
    details->addWidget(FName);
    details->addWidget(Caption(QStringLiteral("Описание"), FDetails));
    FDescription = new QPlainTextEdit(FDetails);
    FDescription->setMaximumHeight(90);
    details->addWidget(FDescription);
    details->addWidget(Caption(QStringLiteral("Сайт"), FDetails));
    FSite = new QLineEdit(FDetails);
    FSite->setMaxLength(100);
    FSite->setPlaceholderText(QStringLiteral("http://"));
    details->addWidget(FSite);
    layout->addWidget(FDetails);
    FSubmit = new QPushButton(QStringLiteral("Добавить станцию"), form);
    layout->addWidget(FSubmit, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(close, &QToolButton::clicked, FModel, &TRadiosAdd::CloseStationForm);
    connect(FClear, &QAction::triggered, FModel, &TRadiosAdd::ClearForm);
    connect(FCheck, &QPushButton::clicked, FModel, &TRadiosAdd::Check);
    connect(FSubmit, &QPushButton::clicked, FModel, &TRadiosAdd::Submit);
    // textEdited fires only for user edits, so Refresh's setText does not echo back. The
    // description and the combo box have no such signal, so their handlers check FRefreshing
    // instead.
    connect(FStream, &QLineEdit::textEdited, FModel, [this](const QString &text) { FModel->SetFormStream(text); });
    connect(FName, &QLineEdit::textEdited, FModel, [this](const QString &text) { FModel->SetFormName(text); });
    connect(FSite, &QLineEdit::textEdited, FModel, [this](const QString &text) { FModel->SetFormSite(text); });
    connect(FDescription, &QPlainTextEdit::textChanged, FModel, [this] {
        if (!FRefreshing)
            FModel->SetFormDescription(FDescription->toPlainText());
    });
    connect(FGenreChoice, &QComboBox::currentIndexChanged, FModel, [this](int index) {
        if (!FRefreshing)
            FModel->SetFormGenre(index);
    });
    return form;
}

QList<TRadioStationItem *> TfRadiosAdd::Rows() const
{
    // Only direct children of the row type are returned, which leaves out FStationsText. They come
    // in child order, which after RebuildRows matches the model's station indices.
    return FStationsList->findChildren<TRadioStationItem *>(QString(), Qt::FindDirectChildrenOnly);
}

void TfRadiosAdd::Refresh()
{
    FRefreshing = true;
    // While the model is busy, every action that would start another request is disabled.
    const bool busy = FModel->Busy();
    FBusy->setVisible(busy);
    FAdd->setEnabled(!busy);
    FPreview->setEnabled(!busy);
    FCheck->setEnabled(!busy);
    FSubmit->setEnabled(!busy);
    FPages->setCurrentIndex(FModel->Page());
    (FModel->Page() == TRadiosAdd::apCatalogue ? FCatalogueSwitch : FUserUrlSwitch)->setChecked(true);

    // Genres: the list, or what stands in for it.
    auto *genreStack = static_cast<QStackedWidget *>(FGenres->parentWidget());
    const QString genresText = FModel->GenresText();
    // A non-empty genres text, such as a failure message, takes the list's place.
    genreStack->setCurrentWidget(genresText.isEmpty() ? static_cast<QWidget *>(FGenres) : FGenresText);
    FGenresText->setText(genresText);
    QStringList names;
    for (const TRadioGenre &genre : FModel->Genres())
        names << genre.Name;
    QStringList shown;
    for (int i = 0; i < FGenres->count(); ++i)
        shown << FGenres->item(i)->text();
    // The list and the combo box are refilled only when the names really changed, so routine
    // refreshes keep them intact; both share the model's genre indices.
    if (shown != names) {
        FGenres->clear();
        FGenres->addItems(names);
        FGenreChoice->clear();
        FGenreChoice->addItems(names);
    }
    FGenres->setCurrentRow(FModel->SelectedGenre());

    // Stations: rebuilt when another answer came.
    const int state = FModel->StationsState();
    // Rows are rebuilt only when the genre or the stations state changes, so other refreshes keep
    // the rows and their scroll position. The initial -2 and -1 force a rebuild on the first
    // Refresh unless the model reports exactly those values.
    if (FShownGenre != FModel->SelectedGenre() || FShownState != state) {
        FShownGenre = FModel->SelectedGenre();
        FShownState = state;
        RebuildRows();
    }
    const QList<TRadioStationItem *> rows = Rows();
    // The add button's visibility is decided per row index by the model.
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->AddButton->setVisible(FModel->RowAddVisible(i));
    FStationsText->setText(FModel->StationsText());
    FStationsText->setVisible(!FModel->StationsText().isEmpty());

    // The station form.
    FCatalogue->setCurrentIndex(FModel->FormShown() ? 1 : 0);
    // Texts are set only when they differ, because setText would otherwise reset the cursor while
    // the user types.
    if (FStream->text() != FModel->FormStream())
        FStream->setText(FModel->FormStream());
    FStream->setReadOnly(FModel->FormReadOnly());
    FClear->setVisible(FModel->FormReadOnly());
    FCheck->setVisible(FModel->CheckVisible());
    FSubmit->setVisible(FModel->SubmitVisible());
    FBitrate->setVisible(FModel->BitrateVisible());
    FBitrate->setText(FModel->BitrateText());
    FDetails->setVisible(FModel->DetailsVisible());
    if (FName->text() != FModel->FormName())
        FName->setText(FModel->FormName());
    if (FSite->text() != FModel->FormSite())
        FSite->setText(FModel->FormSite());
    if (FDescription->toPlainText() != FModel->FormDescription())
        FDescription->setPlainText(FModel->FormDescription());
    FGenreChoice->setCurrentIndex(FModel->FormGenre());
    FRefreshing = false;
}

void TfRadiosAdd::RebuildRows()
{
    // The old rows are deleted immediately, before the new ones are created.
    qDeleteAll(Rows());
    const QList<TCatalogueStation> &stations = FModel->Stations();
    for (int i = 0; i < stations.size(); ++i) {
        auto *row = new TRadioStationItem(stations[i].Name, stations[i].Stream, FStationsList);
        row->setObjectName(QStringLiteral("RadioStation%1").arg(i + 1));
        // Each row captures its index i, so a click forwards the position in the model's
        // Stations() list.
        connect(row->PlayButton, &QPushButton::clicked, FModel, [this, i] { FModel->PlayRow(i); });
        connect(row->AddButton, &QPushButton::clicked, FModel, [this, i] { FModel->AddRow(i); });
        row->show();
    }
    // A new list starts scrolled to the top.
    FStationsArea->verticalScrollBar()->setValue(0);
    LayoutRows();
}

void TfRadiosAdd::LayoutRows()
{
    const int width = FStationsArea->viewport()->width();
    const QList<TRadioStationItem *> rows = Rows();
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setGeometry(30, i * (RowHeight - 1) + 30, qMax(100, width - 60), RowHeight);
    // Three rows need 3 × 39 + 60 = 177 pixels. An empty list takes the viewport height, and the
    // resize below never goes under it.
    const int height = rows.isEmpty() ? FStationsArea->viewport()->height() : int(rows.size()) * (RowHeight - 1) + 60;
    FStationsList->resize(width, qMax(height, FStationsArea->viewport()->height()));
    // The message label covers the visible viewport area at the top of the list.
    FStationsText->setGeometry(0, 0, width, FStationsArea->viewport()->height());
}

void TfRadiosAdd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A window resize changes the viewport width, so the rows are re-placed.
    LayoutRows();
}

bool TfRadiosAdd::eventFilter(QObject *watched, QEvent *event)
{
    // A click on either message retries only while that block's load state is failed. Otherwise
    // the click falls through to the default handling.
    if (event->type() == QEvent::MouseButtonRelease) {
        // A failed block is retried by a click on its message.
        if (watched == FGenresText && FModel->GenresState() == TRadiosAdd::lsFailed) {
            FModel->LoadGenres();
            return true;
        }
        if (watched == FStationsText && FModel->StationsState() == TRadiosAdd::lsFailed) {
            FModel->RetryStations();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
