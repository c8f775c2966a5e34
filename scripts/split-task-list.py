#!/usr/bin/env python3
"""Splits a task list of pvn-cmdrenderer into parts that render on their own.

    split-task-list.py [--parts N | --tasks-per-part K] [--skip-existing] TASK_LIST OUT_FOLDER

Each part is a task list of its own, "part-0001.xml", "part-0002.xml" and so on in OUT_FOLDER,
holding the list's GlobalSettings and a run of consecutive tasks, in the list's order. Paths in
the tasks are left as they stand: the renderer resolves relative paths against the folder it is
started in, so every part is rendered from the folder the whole list would have been.

--skip-existing leaves out the tasks whose result file already exists (seen from the current
folder). The renderer writes a result through a temporary file that it renames when the save is
whole, so a result that exists is a finished one, and a rerun after a stop renders what is left.

Prints the number of parts written and the tasks in them; writes no part without a task.
"""

import argparse
import math
import os
import sys
import xml.etree.ElementTree as ElementTree


def result_path(task):
    result = task.find("Result")
    return None if result is None else result.get("path")


def split(tasks, parts, per_part):
    if per_part is None:
        per_part = max(1, math.ceil(len(tasks) / parts))
    return [tasks[i:i + per_part] for i in range(0, len(tasks), per_part)]


def main():
    parser = argparse.ArgumentParser(description="Split a pvn-cmdrenderer task list into parts.")
    size = parser.add_mutually_exclusive_group()
    size.add_argument("--parts", type=int, default=None, help="the number of parts (default 4)")
    size.add_argument("--tasks-per-part", type=int, default=None, help="the tasks in each part")
    parser.add_argument("--skip-existing", action="store_true",
                        help="leave out tasks whose result file exists")
    parser.add_argument("task_list")
    parser.add_argument("out_folder")
    arguments = parser.parse_args()
    parts = arguments.parts if arguments.parts is not None else 4
    if parts < 1 or (arguments.tasks_per_part is not None and arguments.tasks_per_part < 1):
        parser.error("the number of parts and of tasks per part must be 1 or more")

    try:
        root = ElementTree.parse(arguments.task_list).getroot()
    except (OSError, ElementTree.ParseError) as error:
        sys.exit(f"split-task-list: '{arguments.task_list}' could not be read: {error}")
    if root.tag != "Tasks":
        sys.exit(f"split-task-list: '{arguments.task_list}' is not a task list (its root is '{root.tag}')")

    settings = root.find("GlobalSettings")
    tasks = root.findall("Task")
    skipped = 0
    if arguments.skip_existing:
        left = [task for task in tasks if not (result_path(task) and os.path.exists(result_path(task)))]
        skipped = len(tasks) - len(left)
        tasks = left

    os.makedirs(arguments.out_folder, exist_ok=True)
    groups = split(tasks, parts, arguments.tasks_per_part)
    for number, group in enumerate(groups, start=1):
        part = ElementTree.Element("Tasks")
        if settings is not None:
            part.append(settings)
        part.extend(group)
        ElementTree.indent(part, space="\t")
        path = os.path.join(arguments.out_folder, f"part-{number:04d}.xml")
        ElementTree.ElementTree(part).write(path, encoding="utf-8", xml_declaration=True)
    print(f"split-task-list: {len(groups)} part(s) of {len(tasks)} task(s) in '{arguments.out_folder}'"
          + (f"; {skipped} task(s) with an existing result left out" if skipped else ""))


if __name__ == "__main__":
    main()
