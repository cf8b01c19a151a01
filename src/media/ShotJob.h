// Scans one film at a time for shot changes on a worker thread, like the peaks job: the cache answers at once when it
// holds the film, else the scanner runs and its frames arrive in batches while it goes.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "document/ShotChanges.h"
#include "media/WorkerRun.h"

class TShotJob : public QObject {
    Q_OBJECT
public:
    explicit TShotJob(QObject* parent = nullptr);
    ~TShotJob() override;

    // Takes the cache when it holds the film (Finished is then emitted before Start returns), else starts scanning.
    void Start(const QString& film);
    void Cancel();
    bool Running() const { return fRun.Running(); }

signals:
    void Progress(int percent);
    // Frames scanned since the last batch (in order), and the film's frame rate.
    void Advanced(std::shared_ptr<const std::vector<TShotFrame>> frames, double frameRate);
    // The whole scan, stored in the cache.
    void Finished(std::shared_ptr<const TShotScan> scan);
    void NoVideo();
    void Failed(const QString& error);

private:
    TWorkerRun fRun;
};
