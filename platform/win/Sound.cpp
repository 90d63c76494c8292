// Wave sounds through Qt Multimedia's sound effect; the desktop's sound server plays them.
#include "platform/win/Sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace win {

namespace {

TSoundSink& Sink() {
    static TSoundSink sink;
    return sink;
}

// The one sound that plays, as the system call keeps one; it goes with the application.
QPointer<QSoundEffect>& Current() {
    static QPointer<QSoundEffect> effect;
    return effect;
}

void StopAll() {
    if (QSoundEffect* e = Current()) {
        e->stop();
        e->deleteLater();
    }
    Current().clear();
}

} // namespace

TSoundSink SetSoundSink(TSoundSink S) {
    TSoundSink old = std::move(Sink());
    Sink() = std::move(S);
    return old;
}

bool PlaySound(const std::string& Name, const std::string& Module, uint32_t Flags) {
    if (Sink()) return Sink()(Name, Module, Flags);
    if (!QCoreApplication::instance()) return false;
    if (Name.empty()) {
        StopAll();
        return true;
    }
    auto& current = Current();
    const bool busy = current && current->isPlaying();
    if (busy && (Flags & SND_NOSTOP)) return false;
    const QString file = QString::fromStdString(Module + "/" + Name + ".wav");
    if (!QFile::exists(file)) return false;
    // No output device (no sound server, a machine without sound): nothing can play.
    if (QMediaDevices::audioOutputs().isEmpty()) return false;
    StopAll();
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(file.startsWith(':') ? QUrl("qrc" + file) : QUrl::fromLocalFile(file));
    effect->setLoopCount((Flags & SND_LOOP) ? QSoundEffect::Infinite : 1);
    effect->play();
    current = effect;
    return true;
}

} // namespace win
