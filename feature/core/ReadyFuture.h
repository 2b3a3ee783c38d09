#pragma once

#include <QFuture>
#include <QPromise>

// A future that has already finished with `value`.
template<typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}
