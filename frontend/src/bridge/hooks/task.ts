import { useQuery } from '@tanstack/react-query';
import { taskApi } from '../api/task';
import { queryKeys } from '../queryKeys';

export const useTaskStats = () => useQuery({ queryKey: queryKeys.taskStats(), queryFn: () => taskApi.taskStats() });
