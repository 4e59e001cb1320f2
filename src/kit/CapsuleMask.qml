// The hit area of a capsule-shaped button: a point hits when it lies inside the capsule that
// fills `target` (fully rounded ends). Use as containmentMask: CapsuleMask { target: control }.
import QtQuick

QtObject {
    required property Item target

    function contains(point: point): bool {
        const r = target.height / 2
        const x = Math.min(Math.max(point.x, r), target.width - r)
        return (point.x - x) * (point.x - x) + (point.y - r) * (point.y - r) <= r * r
    }
}
