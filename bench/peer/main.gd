# bench_physics's peer workload on Bullet: a static floor box (400 x 2 x 400 m, top at y = 0),
# 200 dynamic unit cubes (mass 1) in the same places, 50 trigger boxes of 3 x 6 x 3 m counting
# the bodies that enter them, 3,000 steps of 1/60 s. Run with --fixed-fps 60 so each frame is
# one physics step and nothing waits for the wall clock. Prints one line:
#   peer_us_per_step=<mean> enter_reports=<n> awake_at_end=<n>
# With the argument `empty` it builds nothing and prints peer_empty_us_per_step: the same
# frames over an empty world, the floor its figure stands on.
extends Spatial

const STEPS = 3000
var enters = 0
var cubes = []
var step = -1
var start_usec = 0
var empty = "empty" in OS.get_cmdline_args()

func _ready():
	if empty:
		return
	var floor_body = StaticBody.new()
	floor_body.add_child(box_shape(Vector3(200, 1, 200)))
	floor_body.translation = Vector3(0, -1, 0)
	add_child(floor_body)
	for i in range(200):
		var cube = RigidBody.new()
		cube.mass = 1
		cube.add_child(box_shape(Vector3(0.5, 0.5, 0.5)))
		cube.translation = Vector3((i % 20) * 3 - 30, 5 + (i / 20) * 2, (i / 20) * 3 - 15)
		add_child(cube)
		cubes.append(cube)
	for j in range(50):
		var zone = Area.new()
		zone.add_child(box_shape(Vector3(1.5, 3, 1.5)))
		zone.translation = Vector3((j % 10) * 6 - 30, 1, (j / 10) * 6 - 15)
		zone.connect("body_entered", self, "_on_enter")
		add_child(zone)

func box_shape(extents):
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	shape.shape.extents = extents
	return shape

func _on_enter(_body):
	enters += 1

# Called once per physics step, before the server steps the world: the clock runs from the
# first step to the one after the last, so it holds STEPS whole frames.
func _physics_process(_delta):
	step += 1
	if step == 0:
		start_usec = OS.get_ticks_usec()
	elif step == STEPS:
		var elapsed = OS.get_ticks_usec() - start_usec
		var awake = 0
		for c in cubes:
			if not c.sleeping:
				awake += 1
		if empty:
			print("peer_empty_us_per_step=%.1f" % (float(elapsed) / STEPS))
		else:
			print("peer_us_per_step=%.1f enter_reports=%d awake_at_end=%d" % [float(elapsed) / STEPS, enters, awake])
		get_tree().quit()
