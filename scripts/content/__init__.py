"""Generator of the Gameplay scene's world: the city, its vehicles and the levels' data.

Run scripts/content/make_gameplay.py (docs/engine.md, "City content")."""
