#pragma once

#include "radio/RadioCatalogue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TBackgroundJob;
class TRadio;

// The add-radio window's logic: a typed artist name or stream address, the backend's catalogue by
// genre, and the form that submits a station to it. Probes, searches and requests run on workers; the
// window shows Busy() and is never held up. Messages go out through Message().
class TRadiosAdd : public QObject {
    Q_OBJECT
public:
    enum TPage { apUserUrl = 0, apCatalogue = 1 };
    enum TLoadState { lsNone, lsLoading, lsLoaded, lsFailed };

    static constexpr const char *RetryText = "\rКликни чтобы повторить";
    static constexpr const char *LoadingText = "Загрузка...";
    static constexpr const char *ChooseGenreText = "Выберите жанр";
    static constexpr const char *NoStationsText = "Нет станций";
    static constexpr const char *BadStreamText = "Неправильный формат потока";
    static constexpr const char *NoNameText = "Поле Название станции не может быть пустым";
    static constexpr const char *NoGenreText = "Жанр станции не выбран";
    static constexpr const char *SubmittedText = "Станция успешно добавлена в каталог";

    explicit TRadiosAdd(TRadio *radio, QObject *parent = nullptr);
    ~TRadiosAdd() override;

    TRadio *Radio() const { return FRadio; }
    // A probe, search or submission of the address page or the station form is under way.
    bool Busy() const;

    // --- "Пользовательский URL" ---
    // "Добавить радио": a stream address is probed and saved, anything else is an artist's name.
    void AddRadio(const QString &text);
    // The edit's left button: plays the station or the artist radio without saving it.
    void Preview(const QString &text);

    // --- "Каталог" ---
    void SetPage(TPage page);
    TPage Page() const { return FPage; }
    TLoadState GenresState() const { return FGenresState; }
    // What the genre side shows instead of the list ("Загрузка...", the error with its retry line).
    QString GenresText() const;
    const QList<TRadioGenre> &Genres() const { return FGenres; }
    // Loads the genres again (the retry click).
    void LoadGenres();
    void SelectGenre(int index);
    int SelectedGenre() const { return FSelectedGenre; }
    TLoadState StationsState() const { return FStationsState; }
    // What the station side shows instead of rows; empty while there are rows.
    QString StationsText() const;
    const QList<TCatalogueStation> &Stations() const { return FStations; }
    // A row's add button shows unless a saved station has exactly that stream.
    bool RowAddVisible(int index) const;
    void RetryStations() { SelectGenre(FSelectedGenre); }
    void PlayRow(int index);
    void AddRow(int index);

    // --- The station form ---
    void OpenStationForm();
    void CloseStationForm();
    bool FormShown() const { return FFormShown; }
    // The clear button, also on opening the form.
    void ClearForm();
    // "Проверить поток".
    void Check();
    // "Добавить станцию".
    void Submit();
    QString FormStream() const { return FFormStream; }
    void SetFormStream(const QString &text) { FFormStream = text.left(500); }
    QString FormName() const { return FFormName; }
    void SetFormName(const QString &text) { FFormName = text.left(100); }
    QString FormDescription() const { return FFormDescription; }
    void SetFormDescription(const QString &text) { FFormDescription = text.left(5000); }
    QString FormSite() const { return FFormSite; }
    void SetFormSite(const QString &text) { FFormSite = text.left(100); }
    int FormGenre() const { return FFormGenre; }
    void SetFormGenre(int index) { FFormGenre = index; }
    bool FormReadOnly() const { return FFormReadOnly; }
    bool BitrateVisible() const { return FBitrateVisible; }
    QString BitrateText() const { return FBitrateText; }
    int Bitrate() const { return FBitrate; }
    bool DetailsVisible() const { return FDetailsVisible; }
    bool CheckVisible() const { return !FDetailsVisible; }
    bool SubmitVisible() const { return FDetailsVisible; }

signals:
    void Changed();
    void Message(const QString &text);
    // A radio was added: the window closes.
    void Closed();
    // The address edit's text became the stream a TuneIn page stands for.
    void UrlTextChanged(const QString &text);

private:
    void Run(std::function<void()> work, std::function<void()> done);
    void Fail(const QString &message);

    QPointer<TRadio> FRadio;
    TPage FPage = apUserUrl;
    std::unique_ptr<TBackgroundJob> FJob;
    std::unique_ptr<TBackgroundJob> FGenresJob;
    std::unique_ptr<TBackgroundJob> FStationsJob;
    TLoadState FGenresState = lsNone;
    QString FGenresError;
    QList<TRadioGenre> FGenres;
    int FSelectedGenre = -1;
    TLoadState FStationsState = lsNone;
    QString FStationsError;
    QList<TCatalogueStation> FStations;
    bool FFormShown = false;
    QString FFormStream, FFormName, FFormDescription, FFormSite;
    int FFormGenre = -1;
    bool FFormReadOnly = false;
    bool FBitrateVisible = false;
    QString FBitrateText;
    int FBitrate = -1;
    bool FDetailsVisible = false;
    bool FBusy = false;
};
