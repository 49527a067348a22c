/*
 * Converts a worker between JSON and its two texts; toJson's braces form an object because each
 * inner pair starts with a string.
 */
#include "worker.h"

#include "intake_object.h"
#include "record_json.h"

Worker Worker::fromJson(const Json &map) {
    const IntakeObject in(map, "A worker");
    return {.name = in.textOrEmpty("name"), .role = in.textOrEmpty("role")};
}

Json Worker::toJson() const {
    return {{"name", ::toJson(name)}, {"role", ::toJson(role)}};
}

QDebug operator<<(QDebug debug, const Worker &worker) {
    return debugRecord(debug, "Worker", worker.toJson());
}
